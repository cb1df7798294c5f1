# A real window session under Xvfb, driven with xdotool: start frameplan,
# load a scheme through the file chooser with keys, analyse it, save it,
# close the window and answer the close prompt with Yes. The saved file is
# the one the headless run writes, and the program ends with exit code 0.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
app_workdir
portal_rma portal.RMA

cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
press space space              # banner, help screen
press 4 2 Return               # file menu, load, the first file of the chooser
press Escape 2                 # main menu, analyse
sleep 1
press 4 1                      # file menu, save
press BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 100 saved
press Return Return Escape     # name, title as it is, back to the main menu
sleep 0.5
xs_close_yes
SESSION
xs_run session.sh
compare_golden saved.RMA app_portal_solved.RMA
[ ! -e MAT.TMP ] || fail "MAT.TMP left behind after closing the window"
