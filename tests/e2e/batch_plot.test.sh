# --plot: pictures of the analysed scheme for a report. The SVG is valid XML,
# one element per drawn line or polygon, and renders with rsvg-convert to the
# golden picture; the PNG is drawn with the device's line steps and its
# decoded pixels are compared with a golden.
# Without results (a mechanism) only the frame, or the mechanism's motion,
# is drawn; wrong options are refused.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"
portal=$SRC/examples/portal_hinge.RMA

"$FRAMEPLAN" --analyse "$portal" --plot all.svg --diagrams NQMD --size 800x600 2>err.txt ||
  fail "svg: exit $?: $(cat err.txt)"
xmllint --noout all.svg || fail "the SVG is not well-formed"
grep -q 'width="800" height="600"' all.svg || fail "the SVG has not the size asked for"
grep -q '<title> Рама с шарниром </title>' all.svg || fail "the SVG has no UTF-8 title"
[ "$(grep -c "<polyline" all.svg)" -gt 25 ] || fail "the SVG has too few lines: $(grep -c "<polyline" all.svg)"
[ "$(grep -c '<polygon' all.svg)" -ge 3 ] || fail "the SVG has no arrows"
grep -q 'stroke="#000080"' all.svg || fail "no M diagram (navy) in the SVG"
grep -q 'stroke="#808000"' all.svg || fail "no Q diagram (olive) in the SVG"
grep -q 'stroke="#008000"' all.svg || fail "no N diagram (green) in the SVG"
grep -q 'stroke-dasharray' all.svg || fail "no deformed line in the SVG"
rsvg-convert all.svg -o all_svg.png || fail "rsvg-convert cannot render the SVG"
compare_golden all_svg.png batch_plot_portal_nqmd_svg.png

# Default diagrams: M only, no deformed line, no N or Q.
"$FRAMEPLAN" --analyse "$portal" --plot m.svg || fail "default svg: exit $?"
grep -q 'width="1200" height="900"' m.svg || fail "default size is not 1200x900"
grep -q 'stroke="#000080"' m.svg || fail "default: no M diagram"
! grep -qE 'stroke-dasharray|stroke="#808000"|stroke="#008000"' m.svg || fail "default: more than the M diagram"

# PNG through the pixel surface.
"$FRAMEPLAN" --analyse "$portal" --plot md.PNG --diagrams md --size 800x600 || fail "png: exit $?"
[ "$(head -c 8 md.PNG | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG file"
compare_golden_pixels md.PNG batch_plot_portal_md.png

# With the report and the JSON in one run, all three are written.
"$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" -o t.RMA --json t.json --plot t.svg --diagrams N || fail "all: exit $?"
[ -s t.RMA ] && [ -s t.json ] && xmllint --noout t.svg || fail "not all outputs of one run written"

# A mechanism: exit 1, the picture is still written, without diagrams, with
# the motion dashed in dark red.
crlf() { sed 's/$/\r/'; }
{ echo " Механизм"; echo h; echo "2 1 1 1 1"; echo h; echo "1 0 0 0 0 0 0 0 0"; echo "2 100 0 0 -5 0 0 0 0"
  echo h; echo "1 1 2 10 100 0 0 0 1"; echo h; echo "1 1 1 0 0"; echo h; echo "1 72000"; echo =
} | iconv -f utf-8 -t cp866 | crlf >mech.RMA
expect_exit 1 "$FRAMEPLAN" --analyse mech.RMA --plot mech.svg --diagrams NQMD 2>/dev/null
xmllint --noout mech.svg || fail "mechanism: SVG not well-formed"
! grep -qE 'stroke="#000080"|stroke="#808000"|stroke="#008000"|stroke="#800080"' mech.svg ||
  fail "mechanism: diagrams drawn without results"
grep -q 'stroke="#800000" stroke-dasharray' mech.svg || fail "mechanism: its motion is not drawn"
grep -q 'stroke="#000000" stroke-width="2"' mech.svg || fail "mechanism: the frame is not drawn"

# Every scheme of the reader's corpus, also huge, tiny and broken ones: the
# run ends with 0 or 1, and the SVG, the PNG and the JSON are all written
# and valid (no NaN or infinity in the SVG).
for f in "$SRC"/tests/fuzz/corpus/rma/*.RMA "$SRC"/tests/fuzz/regressions/rma/*; do
  b=$(basename "$f")
  set +e
  "$FRAMEPLAN" --analyse "$f" --plot "c_$b.svg" --json "c_$b.json" --diagrams NQMD >/dev/null 2>&1; svg=$?
  "$FRAMEPLAN" --analyse "$f" --plot "c_$b.png" --diagrams NQMD >/dev/null 2>&1; png=$?
  set -e
  [ "$svg" -le 1 ] && [ "$png" -le 1 ] || fail "$b: exit $svg (svg) and $png (png)"
  xmllint --noout "c_$b.svg" || fail "$b: SVG not well-formed"
  ! grep -qiE '(points|cx|cy)="[^"]*(nan|inf)' "c_$b.svg" || fail "$b: the SVG has a number that is not one"
  jq -e .analysis.outcome "c_$b.json" >/dev/null || fail "$b: JSON not valid"
  [ -s "c_$b.png" ] || fail "$b: no PNG"
done

# Refusals: exit 2 and no picture; a picture that cannot be written: exit 4.
check() {
  local want=$1 text=$2; shift 2
  set +e; "$@" >out.txt 2>err.txt; local got=$?; set -e
  [ "$got" -eq "$want" ] || fail "$*: exit $got, expected $want: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$*: stderr lacks '$text': $(cat err.txt)"
}
check 2 "ending in .svg or .png"     "$FRAMEPLAN" --analyse "$portal" --plot picture.pdf
check 2 "unknown letter 'X'"         "$FRAMEPLAN" --analyse "$portal" --plot p.svg --diagrams MX
check 2 "given twice"                "$FRAMEPLAN" --analyse "$portal" --plot p.svg --diagrams MM
check 2 "only used with --plot"      "$FRAMEPLAN" --analyse "$portal" --diagrams M
check 2 "bad --size"                 "$FRAMEPLAN" --analyse "$portal" --plot p.svg --size 10x10
check 2 "bad --size"                 "$FRAMEPLAN" --analyse "$portal" --plot p.svg --size 800
[ ! -e picture.pdf ] && [ ! -e p.svg ] || fail "a refused command wrote a picture"
check 4 "cannot write"               "$FRAMEPLAN" --analyse "$portal" --plot no/such/dir/p.png
echo ok
