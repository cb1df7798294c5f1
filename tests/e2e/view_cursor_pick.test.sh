# The graphic cursor of the point input over a small frame: arrow moves on
# the step lattice (cursor step 100), the mouse moving the cursor freely, E
# snapping to the nearest grid node, D adding a typed offset to the previous
# point, a window zoom (Z) picked with the keyboard from inside the cursor,
# around the cursor and the right column, a mouse click giving the point
# under the mouse, the next input waiting for its own keys, and Esc. The
# points given are printed by the driver and checked here.
source "$SRC/tests/e2e/lib.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > keys.txt <<'KEYS'
snap start.png
key Right Right Up Space
snap moved.png
move 400 150
snap mouse.png
key E
key D
text 50
key Enter
text 25
key Enter
key Z + Right Right Right Up Up Up Up Space Right Down Down
snap box.png
key Space
snap zoomed.png
move 200 300
click 200 300
key Right Space
snap clicked.png
key Esc
KEYS
"$BUILD/tests/viewb_view_driver" --script keys.txt cursor > stdout.txt \
  || fail "driver ended with exit code $?"
# Status, key and point of each input: the blank at (200, 100) after the
# arrows; the mouse at about (352, 417) snapped by E; D 50, 25 from there;
# after the zoom the click at the mouse, then Right from there on the lattice;
# Esc at the cursor. (The driver starts with a fit, B, whose margin of three
# character heights sets the scale the zoom box and the click are read at.)
cat > expected.txt <<'EXPECTED'
0 32 200.00 100.00 0.00
0 69 400.00 400.00 0.00
0 68 450.00 425.00 0.00
0 32 397.04 350.38 0.00
0 32 500.00 400.00 0.00
-2 27 500.00 400.00 0.00
EXPECTED
diff -u expected.txt stdout.txt || fail "points differ"
compare_golden start.png view_cursor_start.png
compare_golden moved.png view_cursor_moved.png
compare_golden mouse.png view_cursor_mouse.png
compare_golden box.png view_cursor_box.png
compare_golden zoomed.png view_cursor_zoomed.png
compare_golden clicked.png view_cursor_clicked.png
