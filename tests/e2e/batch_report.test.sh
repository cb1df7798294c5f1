# Batch analysis of the bundled examples: the report on standard output (in
# UTF-8, also in a pipe) and in a named file (the .RMA format, CP866 with
# CR LF), the same with the matrix mostly in MAT.TMP, and no MAT.TMP left
# behind.
source "$SRC/tests/e2e/lib.sh"
# (e2e_tmpdir would set its removal trap inside the $(...) subshell)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# The examples were written analysed with the same code, so analysing them
# again reproduces them byte for byte; on standard output the same text in
# UTF-8 with LF line ends, whether it goes to a pipe, a file or "-o -".
utf8() { iconv -f cp866 -t utf-8 "$1" | tr -d '\r'; }
for ex in cantilever portal_hinge truss; do
  "$FRAMEPLAN" --analyse "$SRC/examples/$ex.RMA" -o "$ex.RMA" 2>"$ex.err" || fail "$ex: exit $?: $(cat "$ex.err")"
  cmp -s "$ex.RMA" "$SRC/examples/$ex.RMA" || fail "$ex: report differs from the example"
  [ ! -s "$ex.err" ] || fail "$ex: unexpected messages: $(cat "$ex.err")"
  [ ! -e MAT.TMP ] || fail "$ex: MAT.TMP left behind"
  utf8 "$SRC/examples/$ex.RMA" >"$ex.utf8"
  "$FRAMEPLAN" --analyse "$SRC/examples/$ex.RMA" | cat >"$ex.pipe" || fail "$ex: pipe: exit $?"
  cmp -s "$ex.pipe" "$ex.utf8" || fail "$ex: the report in a pipe is not the UTF-8 text of the example"
  "$FRAMEPLAN" --analyse "$SRC/examples/$ex.RMA" -o - >"$ex.dash" || fail "$ex: -o -: exit $?"
  cmp -s "$ex.dash" "$ex.utf8" || fail "$ex: -o - differs from the UTF-8 text of the example"
  iconv -f utf-8 -t utf-8 "$ex.pipe" >/dev/null || fail "$ex: the report in a pipe is not valid UTF-8"
done
compare_golden cantilever.RMA batch_cantilever.RMA
grep -q '^ Узел ' cantilever.pipe || fail "grep finds no node line in the piped report"

# Our reader takes the UTF-8 text too: it reads back to the same .RMA file.
"$FRAMEPLAN" --analyse portal_hinge.pipe -o again.RMA || fail "UTF-8 report: exit $?"
cmp -s again.RMA "$SRC/examples/portal_hinge.RMA" || fail "UTF-8 report read back differs"

# Messages on standard error are UTF-8 in a pipe as well.
set +e; "$FRAMEPLAN" --analyse "$SRC/examples/cantilever.RMA" -v 2>&1 >/dev/null | cat >v_pipe.err; set -e
grep -q "Прямой ход" v_pipe.err || fail "-v in a pipe: no UTF-8 progress: $(cat v_pipe.err)"

# Report into a file; an existing file of that name is replaced.
echo old >report.RMA
"$FRAMEPLAN" --analyse "$SRC/examples/portal_hinge.RMA" -o report.RMA || fail "-o: exit $?"
cmp -s report.RMA "$SRC/examples/portal_hinge.RMA" || fail "-o: report differs"
[ ! -e report.RMA.tmp ] || fail "-o: temporary file left behind"

# One block of 512 entries: the truss (7 nodes, 10 supports) needs 651, so the
# reaction rows live in MAT.TMP; the results are the same to the last bit.
KALVORA_MATRIX_BLOCKS=1 "$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" -o spill.out 2>spill.err || fail "spill: exit $?"
cmp -s spill.out "$SRC/examples/truss.RMA" || fail "spill: results differ from the in-memory run"
[ ! -e MAT.TMP ] || fail "spill: MAT.TMP left behind"

# Progress on request, in UTF-8.
"$FRAMEPLAN" --analyse "$SRC/examples/cantilever.RMA" -v -o v.RMA 2>v.err || fail "-v: exit $?"
grep -q "Прямой ход. Уравнений    6 Уравнение    5" v.err || fail "-v: no progress: $(cat v.err)"
grep -q "Обратный ход. Уравнение    2" v.err || fail "-v: no back substitution"
echo ok
