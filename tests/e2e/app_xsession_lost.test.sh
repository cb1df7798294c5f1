# A real window session under Xvfb whose X server goes away after an edit
# (a remote display dropped, the server killed): the changed scheme is in
# RECOVER.RMA exactly as typed, the same file that a save of the same edit
# writes.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
app_workdir

# The same edit saved by a headless run: a PY below the report's decimals.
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
    echo "text -7.456"
    echo "key Enter"
    echo "key Esc Esc Esc 4 1"  # main menu, save
    backspaces 6
    echo "text expected"
    echo "key Enter Enter Esc Esc"
  } > save.txt
  expect_frameplan 0 save.txt
) || exit 1
grep -q -- "-7.456" saved/expected.RMA || fail "the saved PY is not -7.456 exactly"

cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
press space space              # banner, help screen
press 4 2 Return               # file menu, load, the first file of the chooser
press 0 Escape 3               # results menu
press 7 h q 5                  # node query, the nearest node, its load PY
xdotool type --delay 100 -- -7.456
press Return Escape Escape Escape
sleep 0.5
kill "$XVFB_PID"
set +e
wait "$pid"
echo $? > lost.code
echo 0 > exit.code
SESSION

mkdir here
(
  cd here
  portal_rma portal.RMA
  xs_run ../session.sh
  [ -f RECOVER.RMA ] || fail "no RECOVER.RMA after the X server went away (exit $(cat lost.code)): $(cat frameplan.err)"
  grep -q "written to .*RECOVER.RMA" frameplan.err || fail "the recovery file was not named: $(cat frameplan.err)"
  cmp -s RECOVER.RMA ../saved/expected.RMA || fail "RECOVER.RMA is not the edited scheme, exactly"
) || exit 1

echo ok
