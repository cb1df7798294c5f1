# The grid of step 100 under the cursor of the point input: drawn around the
# view centre on the cursor's own lattice, denser as the view zooms out
# (PageDown), and left out once it would need more than 80 columns. Esc ends
# the input at the cursor.
source "$SRC/tests/e2e/lib.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# Every redraw draws the grid while polling the keyboard: `idle` keeps the
# next command back until the picture is complete.
cat > keys.txt <<'KEYS'
idle
snap start.png
key Right Up
idle
snap moved.png
key PageDown
idle
key PageDown
idle
key PageDown
idle
key PageDown
idle
snap dense.png
key PageDown
idle
snap none.png
key Esc
KEYS
"$BUILD/tests/viewb_view_driver" --script keys.txt grid > stdout.txt \
  || fail "driver ended with exit code $?"
echo "-2 27 100.00 100.00 0.00" > expected.txt
diff -u expected.txt stdout.txt || fail "points differ"
compare_golden start.png view_cursor_grid_start.png
compare_golden moved.png view_cursor_grid_moved.png
compare_golden dense.png view_cursor_grid_dense.png
compare_golden none.png view_cursor_grid_none.png
