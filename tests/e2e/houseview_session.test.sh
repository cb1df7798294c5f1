#!/usr/bin/env bash
# houseview for real under Xvfb: the dialogue answered on stdin, the window
# opens and shows the fitted house, Insert with its message box, Alt+Up,
# PgUp, an arrow, the keypad's arrows, B, Ctrl+Left and R act, Esc ends
# with exit code 0.
source "$SRC/tests/e2e/lib.sh"
for tool in Xvfb xauth xdotool xwininfo xwd convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
T=$(mktemp -d "${TMPDIR:-/tmp}/houseview-e2e.XXXXXX")
trap 'rm -rf "$T"' EXIT
export T CHECK="$BUILD/tests/houseview/hv_pngcheck"
cp "$SRC/examples/cabin.TBB" "$SRC/examples/corner.TBB" "$T/"
cd "$T"

cat > session.sh <<'SESSION'
set -euo pipefail
source "$SRC/tests/e2e/lib.sh"
n=0
shot() { n=$((n + 1)); xwd -root -silent | convert xwd:- "png:$T/shot$n.png"; eval "$("$CHECK" stats "$T/shot$n.png")"; }
# until SECONDS CONDITION: new screenshots until the condition holds
until_shot() {
  local limit=$(( $(date +%s) + $1 )); shift
  while :; do
    shot
    if eval "$@"; then return 0; fi
    [ "$(date +%s)" -lt "$limit" ] || fail "timed out waiting for: $* (box $BOX_LEFT..$BOX_RIGHT x $BOX_TOP..$BOX_BOTTOM)"
    sleep 0.1
  done
}
centred() {  # the house is fitted: centred, filling the width or 1/1.1 of the height
  local dx=$(( BOX_LEFT + BOX_RIGHT - (WIDTH - 1) )) dy=$(( BOX_TOP + BOX_BOTTOM - (HEIGHT - 1) ))
  local bh=$(( BOX_BOTTOM - BOX_TOP + 1 )) fullh=$(( HEIGHT * 10 / 11 ))
  [ "$KIND1_PIXELS" -gt 1000 ] && [ "$KIND2_PIXELS" -gt 1000 ] &&
    [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] &&
    { [ $(( WIDTH - (BOX_RIGHT - BOX_LEFT + 1) )) -le 3 ] || [ $(( bh > fullh ? bh - fullh : fullh - bh )) -le 3 ]; }
}
differs_from() { ! "$CHECK" compare "$T/shot$n.png" "$1" 3 2000 >/dev/null; }
msgbox() {  # the id of the message box titled $1, when it is shown
  xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) { print $1; exit }'
}

printf 'cabin\n' | "$HOUSEVIEW" > "$T/out.txt" 2> "$T/err.txt" &
pid=$!
wid=$(find_window 20 --name '^KLV$') || fail "no window KLV"

until_shot 20 centred
[ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "screen ${WIDTH}x$HEIGHT"
cp "$T/shot$n.png" "$T/fitted.png"
fitted_bottom=$BOX_BOTTOM

xdotool windowfocus --sync "$wid"
xdotool key Insert
limit=$(( $(date +%s) + 20 ))
while [ -z "$(msgbox IROT=1)" ]; do
  [ "$(date +%s)" -lt "$limit" ] || fail "no message box IROT=1"
  sleep 0.1
done
xdotool key --window "$(msgbox IROT=1)" Return
while [ -n "$(msgbox IROT=1)" ]; do
  [ "$(date +%s)" -lt "$limit" ] || fail "message box IROT=1 stays"
  sleep 0.1
done
xdotool windowfocus --sync "$wid"

# IROT = 1: Alt+Up moves the model up by 0.4 view units (0.4 / 1.5 of the height)
xdotool key alt+Up
until_shot 20 '[ "$BOX_BOTTOM" -lt $(( fitted_bottom - 150 )) ]'
moved=$(( fitted_bottom - BOX_BOTTOM )) want=$(( HEIGHT * 4 / 15 ))
[ $(( moved > want ? moved - want : want - moved )) -le 4 ] || fail "Alt+Up moved by $moved pixels, not $want"
cp "$T/shot$n.png" "$T/moved.png"

xdotool key Page_Up
until_shot 20 'differs_from "$T/moved.png" && [ "$BOX_LEFT" -eq 0 ] && [ "$BOX_RIGHT" -eq $((WIDTH - 1)) ]'
cp "$T/shot$n.png" "$T/larger.png"

xdotool key Left
until_shot 20 'differs_from "$T/larger.png"'
cp "$T/shot$n.png" "$T/turned.png"

# the keypad's arrows (Num Lock is off) turn like the arrows: back, and again
xdotool key KP_Right
until_shot 20 '! differs_from "$T/larger.png"'
xdotool key KP_Left
until_shot 20 '! differs_from "$T/turned.png"'

xdotool key b
until_shot 20 'centred && differs_from "$T/fitted.png"'  # fitted again, in the turned view
cp "$T/shot$n.png" "$T/refitted.png"
right=$BOX_RIGHT

# Ctrl+Left moves the model left by 0.4 view units, a fifth of the width
xdotool key ctrl+Left
until_shot 20 '[ "$BOX_RIGHT" -lt $(( right - 150 )) ]'
moved=$(( right - BOX_RIGHT )) want=$(( WIDTH / 5 ))
[ $(( moved > want ? moved - want : want - moved )) -le 4 ] || fail "Ctrl+Left moved by $moved pixels, not $want"
cp "$T/shot$n.png" "$T/shifted.png"
[ "$KIND1_PIXELS" -gt 60000 ] || fail "the cabin's side walls show only $KIND1_PIXELS pixels"

# every drawing reads the file again: an edit shows on R
cp "$T/corner.TBB" "$T/cabin.TBB"
xdotool key r
until_shot 20 'differs_from "$T/shifted.png" && [ "$KIND1_PIXELS" -lt 30000 ]'

xdotool key Escape
limit=$(( $(date +%s) + 20 ))
while kill -0 "$pid" 2>/dev/null; do
  [ "$(date +%s)" -lt "$limit" ] || fail "Esc did not end houseview"
  sleep 0.1
done
set +e
wait "$pid"
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "houseview ended with $rc: $(cat "$T/err.txt")"

# a name that leads to no file ends the program with a message naming it;
# one typed with its extension also says the name goes without it
while IFS='|' read -r typed named hint; do
  set +e
  printf '%s\n' "$typed" | "$HOUSEVIEW" > /dev/null 2> "$T/err2.txt"
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "the missing model $named ended with $rc"
  grep -q "$named" "$T/err2.txt" || fail "the message does not name $named: $(cat "$T/err2.txt")"
  if [ -n "$hint" ]; then
    grep -q "без расширения: $hint\$" "$T/err2.txt" || fail "no word on the extension: $(cat "$T/err2.txt")"
  else
    ! grep -q 'без расширения' "$T/err2.txt" || fail "a needless word on the extension: $(cat "$T/err2.txt")"
  fi
done <<'NAMES'
nothere|nothere.TBB|
corner.tbb|corner.tbb.TBB|corner
NAMES
echo session-ok
SESSION

export HOUSEVIEW SRC
timeout 120 bash "$SRC/tests/e2e/xvfb_run.sh" bash "$T/session.sh" > "$T/session.log" 2>&1 ||
  { cat "$T/session.log" "$T/err.txt" >&2 2>/dev/null; fail "the X session failed"; }
grep -q session-ok "$T/session.log" || { cat "$T/session.log" >&2; fail "the X session did not finish"; }

# the dialogue as it stood on the console (the free-memory figure varies)
sed '16s/[0-9][0-9]*/N/' "$T/out.txt" > "$T/dialogue.txt"
compare_golden "$T/dialogue.txt" houseview_session_dialogue.txt
echo "houseview session: ok"
