#!/usr/bin/env bash
# houseview under a window manager (openbox on Xvfb): the window "KLV" is
# maximised by the window manager and the fitted house is centred in it; a
# model file that vanishes ends the program at the next redraw.
source "$SRC/tests/e2e/lib.sh"
for tool in Xvfb xauth openbox xdotool xprop xwd convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
T=$(mktemp -d "${TMPDIR:-/tmp}/houseview-e2e.XXXXXX")
trap 'rm -rf "$T"' EXIT
export T CHECK="$BUILD/tests/houseview/hv_pngcheck" HOUSEVIEW SRC
cp "$SRC/examples/corner.TBB" "$T/"
cd "$T"

cat > session.sh <<'SESSION'
set -euo pipefail
source "$SRC/tests/e2e/lib.sh"
openbox > "$T/openbox.log" 2>&1 &
wm=$!
limit=$(( $(date +%s) + 20 ))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  [ "$(date +%s)" -lt "$limit" ] || fail "openbox did not start"
  sleep 0.1
done
printf 'CORNER\n' | "$HOUSEVIEW" > /dev/null 2> "$T/err.txt" &
pid=$!
wid=$(find_window 20 --name '^KLV$') || fail "no window KLV"
limit=$(( $(date +%s) + 20 ))
while :; do
  state=$(xprop -id "$wid" _NET_WM_STATE 2>/dev/null || true)
  if [[ $state == *MAXIMIZED_VERT* && $state == *MAXIMIZED_HORZ* ]]; then
    xwd -id "$wid" -silent | convert xwd:- "png:$T/window.png"
    eval "$("$CHECK" stats "$T/window.png")"
    dx=$(( BOX_LEFT + BOX_RIGHT - (WIDTH - 1) )) dy=$(( BOX_TOP + BOX_BOTTOM - (HEIGHT - 1) ))
    # the corner is wider than high: it fills the whole width, centred
    if [ "$WIDTH" -ge 1000 ] && [ "$KIND2_PIXELS" -gt 1000 ] && [ "$BOX_LEFT" -le 1 ] &&
       [ "$BOX_RIGHT" -ge $(( WIDTH - 2 )) ] && [ "${dy#-}" -le 4 ] && [ "${dx#-}" -le 4 ]; then
      break
    fi
  fi
  [ "$(date +%s)" -lt "$limit" ] || fail "not maximised and fitted: $state; ${WIDTH:-?}x${HEIGHT:-?} box ${BOX_LEFT:-?}..${BOX_RIGHT:-?} x ${BOX_TOP:-?}..${BOX_BOTTOM:-?}"
  sleep 0.1
done
# the model file vanishes while the window is open: the next redraw ends the
# program with a message naming the file
rm "$T/corner.TBB"
xdotool windowactivate --sync "$wid" key r
set +e
timeout 20 tail --pid="$pid" -f /dev/null
kill -0 "$pid" 2>/dev/null && fail "the redraw of a vanished model did not end houseview"
wait "$pid"
rc=$?
set -e
kill "$wm" 2>/dev/null || true
[ "$rc" -eq 1 ] || fail "houseview ended with $rc: $(cat "$T/err.txt")"
grep -q 'CORNER.TBB' "$T/err.txt" || fail "the message does not name CORNER.TBB: $(cat "$T/err.txt")"
echo session-ok
SESSION

timeout 120 bash "$SRC/tests/e2e/xvfb_run.sh" bash "$T/session.sh" > "$T/session.log" 2>&1 ||
  { cat "$T/session.log" "$T/err.txt" >&2 2>/dev/null; fail "the X session failed"; }
grep -q session-ok "$T/session.log" || { cat "$T/session.log" >&2; fail "the X session did not finish"; }
echo "houseview under a window manager: ok"
