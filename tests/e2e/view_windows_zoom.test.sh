# Window zoom (Z) picked with the keyboard: the first corner is moved from
# the world origin 16 pixels at a step, the second corner makes the box with
# it; the picked rectangle then fills the window. Z cancelled with Esc at
# the first corner leaves the drawing as it was.
source "$SRC/tests/e2e/lib.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > keys.txt <<'KEYS'
snap before.png
key Z Esc
snap cancelled.png
key Z Right Right Right Right Up Up Space
key Right Right Right Right Right Right Up Up Up Up
snap box.png
key Space
snap zoomed.png
key Esc
KEYS
expect_exit 0 "$BUILD/tests/viewa_view_driver" --script keys.txt
compare_golden before.png view_windows_zoom_before.png
# Only the prompt on the status line differs from the picture before.
compare_golden cancelled.png view_windows_zoom_cancelled.png
compare_golden box.png view_windows_zoom_box.png
compare_golden zoomed.png view_windows_zoom_zoomed.png
