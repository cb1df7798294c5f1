#!/usr/bin/env bash
# Sets everything up, builds, and starts frameplan in its window, in the
# examples folder so that a scheme can be opened at once (File, Load). With
# no display to open a window on, it says so and runs the batch analysis of
# a bundled example instead: the report in UTF-8 on standard output and its
# picture cantilever.svg in the current directory.
set -euo pipefail
start_dir=$PWD
cd "$(dirname "$0")/.."
repo=$PWD
# Build messages go to stderr, so that a batch report on stdout can be redirected.
bash scripts/deps.sh >&2
bash scripts/build.sh normal >&2
program=$PWD/build/frameplan/frameplan
batch() {
  cd "$start_dir"
  echo "Running the batch analysis of examples/cantilever.RMA instead:" >&2
  set +e
  "$program" --analyse "$repo/examples/cantilever.RMA" -o - --plot cantilever.svg --diagrams MD
  local code=$?
  set -e
  [ "$code" -ne 4 ] && [ -f cantilever.svg ] && echo "The picture of the scheme with its diagrams is in $start_dir/cantilever.svg" >&2
  exit "$code"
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
