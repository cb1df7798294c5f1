# The V dialogue: two turned views are stored with Ctrl-V as views 2 and 3,
# then V shows the thumbnails of the stored views, 0 those of the standard
# views, and 5 recalls standard view 5 into the window.
source "$SRC/tests/e2e/lib.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > keys.txt <<'KEYS'
key Ctrl+Left Ctrl+Left Ctrl+Up
key Ctrl+V
key 2
key Ctrl+Right Ctrl+Right Ctrl+Right Ctrl+Right
key Ctrl+V
key 3
key V
snap stored.png
key 0
snap standard.png
key 5
snap recalled.png
key Ctrl+V x
key V 1
snap first.png
key Esc
KEYS
expect_exit 0 "$BUILD/tests/viewa_view_driver" --script keys.txt
compare_golden stored.png view_windows_recall_stored.png
compare_golden standard.png view_windows_recall_standard.png
compare_golden recalled.png view_windows_recall_recalled.png
compare_golden first.png view_windows_recall_first.png
