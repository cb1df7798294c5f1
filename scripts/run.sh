#!/usr/bin/env bash
# Sets everything up, builds, and starts frameplan. With no display to open a
# window on, it runs the batch analysis of a bundled example and prints the report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh normal
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${1:-}" != "--batch" ]; then
  exec ./build/frameplan/frameplan "$@"
fi
echo "No display found: running the batch analysis of examples/cantilever.RMA instead." >&2
exec ./build/frameplan/frameplan --analyse examples/cantilever.RMA
