# A real window session under Xvfb, driven with xdotool: start frameplan,
# load a scheme through the file chooser with keys, analyse it, save it,
# close the window and answer the close prompt with Yes. The saved file is
# the one the headless run writes, and the program ends with exit code 0.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
for tool in xvfb-run xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
WMCLOSE="$BUILD/tests/wmclose"
[ -x "$WMCLOSE" ] || fail "the close-request helper $WMCLOSE is not built"
app_workdir
portal_rma portal.RMA

cat > session.sh <<'SESSION'
set -euo pipefail
"$FRAMEPLAN" > frameplan.out 2> frameplan.err &
pid=$!
win=
for _ in $(seq 100); do
  win=$(xwininfo -root -tree | awk '/\("frameplan" "frameplan"\)/ {print $1; exit}')
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no frameplan window appeared" >&2; kill "$pid"; exit 1; }
# The window may be created again while it is shown maximised: take the one
# that is there once it has settled.
sleep 1
win=$(xwininfo -root -tree | awk '/\("frameplan" "frameplan"\)/ {print $1; exit}')
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
press() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
press space space              # banner, help screen
press 4 2 Return               # file menu, load, the first file of the chooser
press Escape 2                 # main menu, analyse
sleep 1
press 4 1                      # file menu, save
press BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 100 saved
press Return Return Escape     # name, title as it is, back to the main menu
sleep 0.5
"$WMCLOSE" "$win"
box=
for _ in $(seq 200); do
  box=$(xwininfo -root -tree | awk '/"Exit"/ {print $1; exit}')
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { echo "the close prompt did not appear" >&2; kill "$pid"; exit 1; }
sleep 0.3
xdotool key --window "$box" Return
set +e
wait "$pid"
echo $? > exit.code
SESSION
FRAMEPLAN="$FRAMEPLAN" WMCLOSE="$WMCLOSE" timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash session.sh \
  || { cat frameplan.err >&2 || true; fail "the window session failed"; }
[ "$(cat exit.code)" = 0 ] || { cat frameplan.err >&2; fail "frameplan ended with exit code $(cat exit.code)"; }
compare_golden saved.RMA app_portal_solved.RMA
[ ! -e MAT.TMP ] || fail "MAT.TMP left behind after closing the window"
