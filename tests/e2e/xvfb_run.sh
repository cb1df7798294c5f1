#!/usr/bin/env bash
# xvfb_run.sh [-s "SERVER ARGS"] COMMAND [ARGS...]
# Runs COMMAND on a private Xvfb display and returns its exit code. The
# server picks a free display number itself (-displayfd), so sessions started
# at the same moment never land on one display, as they can with xvfb-run -a.
# Clients get their own cookie; the server listens on no TCP port, and it
# does not reset when its last client leaves (a client connecting during
# the reset, as the next step of a test may, would be refused).
set -uo pipefail
args="-screen 0 1024x768x24"
if [ "${1:-}" = "-s" ]; then
  args=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: xvfb_run.sh [-s \"SERVER ARGS\"] COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb xauth; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-xvfb.XXXXXX") || exit 1
xpid=
cleanup() {
  if [ -n "$xpid" ]; then
    kill "$xpid" 2> /dev/null
    wait "$xpid" 2> /dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server takes every cookie in its file whatever display it names.
xauth -q -f "$dir/server.auth" add :0 . "$cookie" 2> /dev/null || { echo "xauth failed" >&2; exit 1; }
# shellcheck disable=SC2086  # the server arguments are meant to split
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$dir/server.auth" $args 3> "$dir/display" 2> "$dir/xvfb.log" &
xpid=$!

# The number is written once the server accepts connections.
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xpid" 2> /dev/null || break
  sleep 0.05
done
num=$(head -n 1 "$dir/display" 2> /dev/null)
if [ -z "$num" ]; then
  cat "$dir/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi

# XVFB_PID: the server, for a session that ends it on purpose.
export DISPLAY=":$num" XAUTHORITY="$dir/client.auth" XVFB_PID="$xpid"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" 2> /dev/null || { echo "xauth failed" >&2; exit 1; }
"$@"
