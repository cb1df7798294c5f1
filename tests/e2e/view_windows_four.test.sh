# The four-window layout ("$") of the view-layer driver's box frame: windows
# 4..7 show the plan, side, front and axonometric views with the scales they
# were stored with (one unit per pixel at start); Ctrl-B then fits the frame
# into every window. TAB moves to the next window and back to the first.
source "$SRC/tests/e2e/lib.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > keys.txt <<'KEYS'
key $
snap four.png
key Ctrl+B
snap four_fitted.png
key Tab Tab Tab Tab
snap four_tab.png
key Esc
KEYS
expect_exit 0 "$BUILD/tests/viewa_view_driver" --script keys.txt
compare_golden four.png view_windows_four.png
compare_golden four_fitted.png view_windows_four_fitted.png
# Four TABs come round to window 4 again: the same picture as before.
cmp -s four_fitted.png four_tab.png || fail "four TABs did not come back to the same picture"
