# The kernel's pictures on the headless device: the font sheet (every glyph
# at 7, 20 and 48 pixels with its code, and running text), a menu in both
# colour schemes and in a larger window, and a number prompt after typing.
source "$SRC/tests/e2e/lib.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
driver="$BUILD/tests/kernel_pictures"
[ -x "$driver" ] || fail "$driver was not built"
cd "$tmp"
for picture in font menu menu-plain menu-large input; do
  "$driver" "$picture" "$tmp/kernel_$picture.png" || fail "kernel_pictures $picture failed"
  compare_golden "$tmp/kernel_$picture.png" "kernel_$picture.png"
done
# A wrong picture name is refused.
expect_exit 2 "$driver" nothing "$tmp/x.png"
