# A real window session under Xvfb ended by a hang-up (its terminal closed)
# after an edit: the changed scheme is in RECOVER.RMA, the same file that a
# save of the same edit writes, and the program ends with the signal.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
app_workdir

# The same edit saved by a headless run (a directory of its own, so that
# the chooser's first file is the same scheme in both runs).
mkdir saved
(
  cd saved
  portal_rma portal.RMA
  {
    echo "key Space Space"
    echo "key 4 2 Enter"        # load the first file of the chooser
    echo "key 0"
    echo "key Esc 3"            # results menu
    echo "key 7 H Q"            # node query, the nearest node
    echo "key 5"                # its load PY
    echo "text -7.5"
    echo "key Enter"
    echo "key Esc Esc Esc 4 1"  # main menu, save
    backspaces 6
    echo "text expected"
    echo "key Enter Enter Esc Esc"
  } > save.txt
  expect_frameplan 0 save.txt
) || exit 1

portal_rma portal.RMA
cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
press space space              # banner, help screen
press 4 2 Return               # file menu, load, the first file of the chooser
press 0 Escape 3               # results menu
press 7 h q 5                  # node query, the nearest node, its load PY
xdotool type --delay 100 -- -7.5
press Return Escape Escape Escape
sleep 0.5
kill -HUP "$pid"
set +e
wait "$pid"
echo $? > hangup.code
echo 0 > exit.code
SESSION
xs_run session.sh
[ "$(cat hangup.code)" = 129 ] || fail "the hung-up session ended with exit code $(cat hangup.code), not by SIGHUP"
[ -f RECOVER.RMA ] || fail "no RECOVER.RMA after the hang-up: $(cat frameplan.err)"
grep -q "RECOVER.RMA" frameplan.err || fail "the recovery file was not named: $(cat frameplan.err)"
cmp -s RECOVER.RMA saved/expected.RMA || fail "RECOVER.RMA is not the edited scheme"
[ -z "$(ls -A | grep -v -x -e portal.RMA -e RECOVER.RMA -e saved -e session.sh -e frameplan.err -e frameplan.out -e exit.code -e hangup.code)" ] ||
  fail "files left behind: $(ls -A)"
