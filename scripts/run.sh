#!/usr/bin/env bash
# Sets everything up, builds, and starts frameplan in its window, in the
# examples folder so that a scheme can be opened at once (File, Load). With
# no display to open a window on, it says so and runs the batch analysis of
# a bundled example instead, printing the report.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build messages go to stderr, so that a batch report on stdout can be redirected.
bash scripts/deps.sh >&2
bash scripts/build.sh normal >&2
program=$PWD/build/frameplan/frameplan
batch() {
  echo "Running the batch analysis of examples/cantilever.RMA instead:" >&2
  exec "$program" --analyse examples/cantilever.RMA
}
if [ "${1:-}" = "--batch" ]; then
  batch
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): the frameplan window cannot be shown here." >&2
  batch
fi
cd examples
set +e
"$program" "$@"
code=$?
set -e
cd ..
# Exit code 1 from the window program: the display could not be opened.
if [ "$code" -eq 1 ]; then
  echo "The display ${DISPLAY:-${WAYLAND_DISPLAY:-}} could not be opened: the frameplan window cannot be shown here." >&2
  batch
fi
exit "$code"
