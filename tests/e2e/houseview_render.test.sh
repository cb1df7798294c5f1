#!/usr/bin/env bash
# houseview --render: the scene drawn once after the fit into a PNG, without
# any display (Mesa's software OpenGL through the off-screen video driver).
source "$SRC/tests/e2e/lib.sh"
# (e2e_tmpdir would set its removal trap inside the $(...) subshell)
T=$(mktemp -d "${TMPDIR:-/tmp}/houseview-e2e.XXXXXX")
trap 'rm -rf "$T"' EXIT
CHECK="$BUILD/tests/houseview/hv_pngcheck"
unset DISPLAY WAYLAND_DISPLAY

render() {  # render MODEL OUT [SIZE]
  local size=()
  [ -n "${3:-}" ] && size=(--size "$3")
  "$HOUSEVIEW" --render "$1" --out "$2" "${size[@]}" 2>"$T/err" || { cat "$T/err" >&2; fail "render of $1 failed"; }
}

# golden_png ACTUAL NAME: same picture as the golden up to the last bits of
# the rasteriser (a channel may differ by 3, a few dozen pixels by more).
golden_png() {
  local golden="$GOLDEN_DIR/$2"
  if [ "${UPDATE_GOLDENS:-}" = 1 ]; then cp "$1" "$golden"; echo "updated golden $2"; return 0; fi
  [ -f "$golden" ] || fail "no golden file $2 (run scripts/update-goldens.sh)"
  "$CHECK" compare "$1" "$golden" 3 40 || fail "$1 differs from golden $2"
}

# check_picture PNG W H: the facts every fitted picture shows.
check_picture() {
  local png=$1 w=$2 h=$3
  eval "$("$CHECK" stats "$png")"
  [ "$WIDTH" -eq "$w" ] && [ "$HEIGHT" -eq "$h" ] || fail "$png is ${WIDTH}x$HEIGHT, not ${w}x$h"
  for c in "$CORNER_TL" "$CORNER_TR" "$CORNER_BL" "$CORNER_BR"; do
    [ "$c" = "0,0,128" ] || fail "$png: corner $c is not the dark-blue clear colour"
  done
  # the model's box is centred (two pixels of slack for the rasteriser)
  local dx=$(( BOX_LEFT + BOX_RIGHT - (w - 1) )) dy=$(( BOX_TOP + BOX_BOTTOM - (h - 1) ))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] ||
    fail "$png: box $BOX_LEFT..$BOX_RIGHT x $BOX_TOP..$BOX_BOTTOM is not centred"
  # and it fills the full width or 1/1.1 of the height (of the shorter side's box)
  local bw=$(( BOX_RIGHT - BOX_LEFT + 1 )) bh=$(( BOX_BOTTOM - BOX_TOP + 1 ))
  local fullh=$(( h * 10 / 11 ))
  [ $(( w - bw )) -le 3 ] || [ $(( bh - fullh )) -le 3 -a $(( fullh - bh )) -le 3 ] ||
    fail "$png: box ${bw}x$bh fills neither the width $w nor 1/1.1 of the height $h"
  [ "$OTHER_PIXELS" -eq 0 ] || fail "$png: $OTHER_PIXELS pixels are neither background nor log"
}

# both log colours appear, each lit and in shade
check_both_kinds() {
  [ "$KIND1_PIXELS" -gt 500 ] && [ "$KIND2_PIXELS" -gt 500 ] ||
    fail "$1: log colours missing (kind 1: $KIND1_PIXELS, kind 2: $KIND2_PIXELS pixels)"
  [ $(( KIND1_MAX - KIND1_MIN )) -ge 60 ] && [ $(( KIND2_MAX - KIND2_MIN )) -ge 100 ] ||
    fail "$1: no light and shade (kind 1 $KIND1_MIN..$KIND1_MAX, kind 2 $KIND2_MIN..$KIND2_MAX)"
}

# OpenGL is loaded by name at run time: the program itself needs no GL library
if readelf -d "$HOUSEVIEW" | grep NEEDED | grep -Eqi 'libGL|libEGL|libOpenGL|libGLX'; then
  fail "houseview is linked against an OpenGL library: $(readelf -d "$HOUSEVIEW" | grep NEEDED)"
fi

render "$SRC/examples/cabin.TBB" "$T/cabin.png"
check_picture "$T/cabin.png" 640 480
check_both_kinds "$T/cabin.png"
golden_png "$T/cabin.png" houseview_cabin.png

render "$SRC/examples/corner.TBB" "$T/corner.png" 400x300
check_picture "$T/corner.png" 400 300
check_both_kinds "$T/corner.png"
golden_png "$T/corner.png" houseview_corner.png

# a tall window: the box and the fit follow its proportions
render "$SRC/examples/cabin.TBB" "$T/tall.png" 300x500
check_picture "$T/tall.png" 300 500

# logs of other kinds change nothing, neither in the drawing nor in the fit
{
  head -n 3 "$SRC/examples/cabin.TBB"
  n=$(sed -n 4p "$SRC/examples/cabin.TBB" | awk '{print $1}')
  echo "$((n + 3))"
  echo "-50 -50 30 100 3   не бревно"
  tail -n +5 "$SRC/examples/cabin.TBB"
  echo "0 0 0 90 0"
  echo "40 40 -9 9 7"
} > "$T/kinds.TBB"
render "$T/kinds.TBB" "$T/kinds.png"
"$CHECK" compare "$T/kinds.png" "$T/cabin.png" 0 0 || fail "logs of kind 3, 0 and 7 changed the picture"

# a name in another letter case is found
cp "$SRC/examples/corner.TBB" "$T/Corner.tbb"
render "$T/CORNER.TBB" "$T/case.png" 400x300
"$CHECK" compare "$T/case.png" "$T/corner.png" 0 0 || fail "CORNER.TBB did not open Corner.tbb"

# a model without logs keeps the start camera and shows the clear colour only
printf 'пусто\n\n0.25 0\n0\n' > "$T/empty.TBB"
render "$T/empty.TBB" "$T/empty.png" 64x48
eval "$("$CHECK" stats "$T/empty.png")"
[ "$BOX_RIGHT" -eq -1 ] || fail "an empty model drew something"

# errors: a clear message naming the file (and the line), non-zero exit, no picture
printf 'a\nb\n0.25 0\n2\n0 0 0 6 2\n0 0 x 4 1\n' > "$T/bad.TBB"
for model in "$T/bad.TBB" "$T/missing.TBB"; do
  expect_exit 1 "$HOUSEVIEW" --render "$model" --out "$T/no.png" 2>"$T/err"
  grep -q "$model" "$T/err" || fail "the message does not name $model: $(cat "$T/err")"
  [ ! -e "$T/no.png" ] || fail "a picture was written for $model"
done
expect_exit 1 "$HOUSEVIEW" --render "$T/bad.TBB" --out "$T/no.png" 2>"$T/err"
grep -q "строка 6" "$T/err" || fail "the message does not name line 6: $(cat "$T/err")"
expect_exit 3 "$HOUSEVIEW" --render "$SRC/examples/corner.TBB" --out "$T/nodir/x.png" 2>"$T/err"
grep -q "nodir/x.png" "$T/err" || fail "unwritable picture not named: $(cat "$T/err")"
# a failed write removes only the half-written file it made, never the
# device or the link named as the output
ln -s /dev/full "$T/full.png"
expect_exit 3 "$HOUSEVIEW" --render "$SRC/examples/corner.TBB" --out "$T/full.png" 2>"$T/err"
grep -q "full.png" "$T/err" || fail "the failed write is not named: $(cat "$T/err")"
[ -L "$T/full.png" ] && [ -c /dev/full ] || fail "the failed write removed $T/full.png or /dev/full"
for args in "--render" "--render $T/bad.TBB" "--out x.png" "--size 10 --render a --out b" \
            "--render a --out b --size 0x5" "--render a --out b --size 99999999999x3" "--bogus"; do
  # shellcheck disable=SC2086
  expect_exit 2 "$HOUSEVIEW" $args 2>/dev/null
done
echo "houseview render: ok"
