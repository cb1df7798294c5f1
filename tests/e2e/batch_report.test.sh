# Batch analysis of the bundled examples: the report on standard output and
# in a named file, the same with the matrix mostly in MAT.TMP, and no
# MAT.TMP left behind.
source "$SRC/tests/e2e/lib.sh"
# (e2e_tmpdir would set its removal trap inside the $(...) subshell)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# The examples were written analysed with the same code, so analysing them
# again reproduces them byte for byte.
for ex in cantilever portal_hinge truss; do
  "$FRAMEPLAN" --analyse "$SRC/examples/$ex.RMA" >"$ex.out" 2>"$ex.err" || fail "$ex: exit $?: $(cat "$ex.err")"
  cmp -s "$ex.out" "$SRC/examples/$ex.RMA" || fail "$ex: report differs from the example"
  [ ! -s "$ex.err" ] || fail "$ex: unexpected messages: $(cat "$ex.err")"
  [ ! -e MAT.TMP ] || fail "$ex: MAT.TMP left behind"
done
compare_golden cantilever.out batch_cantilever.RMA

# Report into a file; an existing file of that name is replaced.
echo old >report.RMA
"$FRAMEPLAN" --analyse "$SRC/examples/portal_hinge.RMA" -o report.RMA || fail "-o: exit $?"
cmp -s report.RMA "$SRC/examples/portal_hinge.RMA" || fail "-o: report differs"
[ ! -e report.RMA.tmp ] || fail "-o: temporary file left behind"

# One block of 512 entries: the truss (7 nodes, 10 supports) needs 651, so the
# reaction rows live in MAT.TMP; the results are the same to the last bit.
KALVORA_MATRIX_BLOCKS=1 "$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" >spill.out 2>spill.err || fail "spill: exit $?"
cmp -s spill.out "$SRC/examples/truss.RMA" || fail "spill: results differ from the in-memory run"
[ ! -e MAT.TMP ] || fail "spill: MAT.TMP left behind"

# Progress on request, in UTF-8.
"$FRAMEPLAN" --analyse "$SRC/examples/cantilever.RMA" -v -o v.RMA 2>v.err || fail "-v: exit $?"
grep -q "Прямой ход. Уравнений    6 Уравнение    5" v.err || fail "-v: no progress: $(cat v.err)"
grep -q "Обратный ход. Уравнение    2" v.err || fail "-v: no back substitution"
echo ok
