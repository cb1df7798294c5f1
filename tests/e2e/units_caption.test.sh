# The units of the labelled values in the window: with labels on and the
# force and length units named (File menu item 6), the view names them at
# its lower left, below the axes icon, and no label covers the caption;
# with labels off, or with no units named, the picture is as before.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"

app_workdir
cp "$SRC/examples/portal_hinge.RMA" portal.RMA
session() {  # $1: the force unit (or nothing), $2: the snapshot
  echo "key Enter Enter"
  echo "key 4 2 Enter"                      # load portal
  echo "key Esc"
  echo "key 2"                              # analyse
  moves 400
  echo "key 4 6"                            # units, none for the plain run
  [ -n "$1" ] && echo "text $1"
  echo "key Enter"
  [ -n "$1" ] && echo "text м"
  echo "key Enter"; echo "key Esc"
  echo "key 3"                              # results
  echo "snap ${2}_off.png"
  echo "key L"                              # labels on
  echo "idle"
  echo "snap $2.png"
  echo "key L"                              # labels off again
  echo "idle"
  echo "snap ${2}_again.png"
  echo "key Esc Esc 0"
}
session кН named > units.txt
expect_frameplan 0 units.txt
session "" plain > plain.txt
expect_frameplan 0 plain.txt

same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
same named_off.png plain_off.png || fail "units changed the picture without labels"
same named_again.png plain_again.png || fail "the caption stayed after the labels were turned off"
! same named.png plain.png || fail "no caption with the units named"
compare_golden named.png units_caption_named.png
echo ok
