#!/usr/bin/env bash
# The SDL2 window for real, on a private X display (Xvfb): the window opens
# maximised, real key events and typed Cyrillic arrive as the right codes, a
# click queues 32, a close request answered No (with a key, the prompt being
# the program's own) keeps the program running and Yes ends it with 0, a screenshot shows what was drawn, and waiting for a
# key costs (almost) no CPU. Never skipped: missing tools make it fail.
source "$SRC/tests/e2e/lib.sh"
DEMO="$BUILD/tests/devdemo"
WMCLOSE="$BUILD/tests/wmclose"
[ -x "$DEMO" ] || fail "devdemo not built"
[ -x "$WMCLOSE" ] || fail "wmclose not built"
for tool in Xvfb xauth xdotool xwininfo xprop xwd convert openbox; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

if [ -z "${KALVORA_IN_XVFB:-}" ]; then
  export KALVORA_IN_XVFB=1
  exec timeout 120 bash "$SRC/tests/e2e/xvfb_run.sh" bash "$0" "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-sdl.XXXXXX")
demo_pid=
wm_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2> /dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
cd "$tmp"
unset SDL_VIDEODRIVER

# wait_for SECONDS CMD...: retries CMD every 0.1 s until it succeeds.
wait_for() {
  local limit=$(( $1 * 10 )); shift
  local i
  for ((i = 0; i < limit; i++)); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

lines() { grep -c "$1" demo.out || true; }
has_lines() { [ "$(lines "$1")" -ge "$2" ]; }

start_demo() {
  : > demo.out
  "$DEMO" > demo.out 2> demo.err &
  demo_pid=$!
  wait_for 15 grep -q '^ready' demo.out || fail "devdemo did not start: $(cat demo.err)"
  wid=$(xdotool search --name 'Kalvora' | tail -1)
  [ -n "$wid" ] || fail "no window with the title"
  [ "$(xdotool getwindowname "$wid")" = 'САПР "Kalvora"' ] || fail "title is $(xdotool getwindowname "$wid")"
}


cpu_ticks() { awk '{print $14 + $15}' "/proc/$demo_pid/stat"; }

# --- without a window manager: the window is made as large as the screen
start_demo
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "window is ${WIDTH}x${HEIGHT}, not the whole screen"
wait_for 5 grep -q "^paint 1024x768" demo.out || fail "no paint at the full size"
wx=$X; wy=$Y

# Keys: each echoed code in order.
xdotool windowfocus --sync "$wid"
: > keys.want
expect_keys() { printf 'key %s\n' "$@" >> keys.want; }
xdotool key --delay 30 ctrl+Left ctrl+shift+Left Left shift+Up F1 Insert Delete a Return Escape ctrl+z Tab BackSpace
expect_keys 0 115 0 75 0 152 0 59 97 13 27 26 9 8
expect_keys 148 166 49
# xdotool types a character the keymap lacks by binding it to a spare key
# for the moment; the next one is typed only when the program has seen the
# one before, or a busy program could read it with the binding already gone.
wait_for 10 has_lines '^key' 14 || fail "the keys before the text did not arrive: $(cat demo.out)"
typed=14
for ch in Ф ж 1; do
  xdotool type --delay 40 "$ch"
  typed=$((typed + 1))
  wait_for 10 has_lines '^key' "$typed" || fail "typed $ch did not arrive: $(cat demo.out)"
done
xdotool mousemove --window "$wid" 50 60 click 1
expect_keys 32
# The wheel (buttons 4 and 5 of X): one zoom step a notch.
xdotool click 4 click 5
expect_keys 0 200 0 201
want=$(wc -l < keys.want)
wait_for 10 has_lines '^key' "$want" || fail "only $(lines '^key') of $want keys arrived: $(cat demo.out)"
sleep 0.3
grep '^key' demo.out > keys.got
diff -u keys.want keys.got || fail "key codes differ"
grep -q '^mouse 50 60 1$' demo.out || fail "click position or button wrong: $(grep mouse demo.out)"

# Pointer: warp and confinement in client coordinates.
state_is() {
  local before; before=$(lines '^state')
  xdotool key s
  wait_for 5 has_lines '^state' $(( before + 1 )) || fail "no pointer state printed"
  local got; got=$(grep '^state' demo.out | tail -1)
  [ "$got" = "state $1" ] || fail "pointer state '$got', expected 'state $1' ($2)"
}
key_done() { local n; n=$(lines '^key'); xdotool key "$1"; wait_for 5 has_lines '^key' $(( n + 1 )); }
key_done w
state_is "200 150 0" "after DEV_SETMOUSEPOS"
eval "$(xdotool getmouselocation --shell)"
[ "$X" -eq $(( wx + 200 )) ] && [ "$Y" -eq $(( wy + 150 )) ] || fail "pointer is at $X,$Y on the screen"
key_done c
xdotool mousemove $(( wx + 600 )) $(( wy + 700 ))
sleep 0.2
state_is "600 299 0" "confined above the limit 300"
key_done r
xdotool mousemove $(( wx + 610 )) $(( wy + 710 ))
sleep 0.2
state_is "610 710 0" "released"

# Screenshot: the drawn picture is on the screen.
xwd -root -silent | convert xwd:- shot.png
pixel() { convert shot.png -crop "1x1+$(( wx + $1 ))+$(( wy + $2 ))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
check_pixel() { local got; got=$(pixel "$1" "$2"); [ "$got" = "$3" ] || fail "pixel ($1,$2) is $got, expected $3"; }
check_pixel 50 10 '#000080'    # colour 1 line
check_pixel 50 32 '#FF0000'    # colour 12 line
check_pixel 275 35 '#808080'   # grey brush
check_pixel 315 35 '#404040'   # dark grey brush for colour 12
check_pixel 300 20 '#000000'   # black outline
check_pixel 120 110 '#3F3F3F'  # exclusive-or white over light grey
check_pixel 150 100 '#C0C0C0'  # light grey background of that viewport
check_pixel 500 600 '#000000'  # black background

# Idle: waiting for a key, and waiting in a keyboard-polling loop.
for mode in readkey polling; do
  if [ "$mode" = polling ]; then
    xdotool key p
    wait_for 5 grep -q '^polling' demo.out || fail "polling mode not entered"
  fi
  sleep 0.3
  t0=$(cpu_ticks); sleep 2; t1=$(cpu_ticks)
  # 5 % of a core over 2 s is 10 clock ticks (of 1/100 s).
  [ $(( t1 - t0 )) -le 10 ] || fail "$mode wait used $(( t1 - t0 )) ticks of CPU in 2 s"
  echo "cpu while waiting ($mode): $(( t1 - t0 )) ticks in 2 s"
done

# Close request answered No (Esc, at the program's own prompt in the
# window): still running, keys still arrive.
xdotool windowfocus --sync "$wid"
before=$(lines '^key')
"$WMCLOSE" "$wid" || fail "close request not sent"
sleep 0.5
xdotool key Escape
sleep 0.3
kill -0 "$demo_pid" 2> /dev/null || fail "the program ended although the answer was No"
xdotool key x
wait_for 10 has_lines '^key' $(( before + 1 )) || fail "no key after answering No"
tail -1 demo.out | grep -q '^key 120$' || fail "wrong key after answering No: $(tail -1 demo.out)"

# Answered Yes (Enter): ends with exit code 0.
"$WMCLOSE" "$wid"
sleep 0.5
xdotool key Return
wait_for 10 bash -c "! kill -0 $demo_pid 2>/dev/null" || fail "the program did not end after Yes"
set +e; wait "$demo_pid"; rc=$?; set -e
demo_pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after Yes"

# --- with a window manager: shown maximised by it
openbox > openbox.log 2>&1 &
wm_pid=$!
# Slow to come up on a loaded machine.
wait_for 30 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
  fail "openbox did not start: $(cat openbox.log)"
start_demo
wait_for 10 bash -c "xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised by the window manager: $(xprop -id "$wid" _NET_WM_STATE)"
xprop -id "$wid" _NET_WM_STATE | grep -q MAXIMIZED_VERT || fail "not maximised vertically"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -gt 639 ] && [ "$HEIGHT" -gt 479 ] || fail "maximised window is only ${WIDTH}x${HEIGHT}"
wait_for 5 grep -q "^paint ${WIDTH}x${HEIGHT}" demo.out || fail "no paint at ${WIDTH}x${HEIGHT}: $(cat demo.out)"
xdotool windowfocus --sync "$wid"
xdotool key q
wait_for 10 bash -c "! kill -0 $demo_pid 2>/dev/null" || fail "q did not end the program"
set +e; wait "$demo_pid"; rc=$?; set -e
demo_pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after DEV_CLOSE"
echo "device SDL smoke: ok"
