# The close prompt in a real window under Xvfb, on a machine set up by
# scripts/deps.sh: the window is asked to close as a window manager would,
# and the question the program draws in its window with its own font is
# taken as a screenshot. It must be exactly the picture of the headless run
# of the same steps at the same size (a golden), Cyrillic and all; 2 "Нет"
# keeps the program running, 1 "Да" ends it with 0.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
for tool in xwd convert compare; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
app_workdir

cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
press space space              # banner, help screen: the main menu
sleep 1
"$WMCLOSE" "$win"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "${WIDTH}x${HEIGHT}" > size.txt
# The picture once it has settled: two screenshots half a second apart
# alike (a loaded machine may still be drawing the prompt at the first).
xwd -silent -id "$win" | convert xwd:- shot.png
for _ in $(seq 20); do
  sleep 0.5
  xwd -silent -id "$win" | convert xwd:- again.png
  [ "$(compare -metric AE shot.png again.png null: 2>&1 || true)" = 0 ] && break
  mv again.png shot.png
done
press 2                        # No: the program goes on
sleep 0.5
kill -0 "$pid" || { echo "the program ended after No" >&2; exit 1; }
xs_close_yes
SESSION
xs_run session.sh
size=$(cat size.txt)
printf 'key Enter Enter\nidle\nclose\nsnap prompt.png\nkey 1\n' > prompt.txt
"$FRAMEPLAN" --script prompt.txt --size "$size" > /dev/null 2>&1 || fail "the headless run of the prompt failed"
compare_golden prompt.png daily_close_window.png
[ "$(identify -format '%wx%h' shot.png)" = "$size" ] || fail "the screenshot is not the window's size $size"
differ=$(compare -metric AE shot.png prompt.png null: 2>&1) || true
[ "$differ" = 0 ] || fail "the window's close prompt differs from the headless picture in $differ pixels"
