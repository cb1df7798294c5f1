# Batch mode refusals: every failure gives its exit code and a clear message
# on standard error, and writes no report.
source "$SRC/tests/e2e/lib.sh"
# (e2e_tmpdir would set its removal trap inside the $(...) subshell)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

crlf() { sed 's/$/\r/'; }
# A scheme in free format: a cantilever of two nodes with the supports given.
scheme() {  # $1 support count, then support lines
  local count=$1; shift
  {
    echo " Проба"; echo "h"; echo "2 1 $count 1 1"; echo "h"
    echo "1 0 0 0 0 0 0 0 0"; echo "2 100 0 0 -5 0 0 0 0"
    echo "h"; echo "1 1 2 ${AREA:-10} 100 0 0 0 1"; echo "h"
    for s in "$@"; do echo "$s"; done
    echo "h"; echo "1 ${MODULUS:-72000}"; echo "="
  } | iconv -f utf-8 -t cp866 | crlf
}

scheme 3 "1 1 1 0 0" "2 1 2 0 0" "3 1 3 0 0" >good.RMA
sed '6s/100/1O0/' good.RMA >garbled.RMA
head -n 7 good.RMA >short.RMA
sed '3s/^2 1 3/10001 1 3/' good.RMA >overfull.RMA
scheme 1 "1 1 1 0 0" >mechanism.RMA
{ scheme 3 "1 1 1 0 0" "2 1 2 0 0" "3 1 3 0 0" | sed '3s/^2 /3 /; 6a\3 500 0 0 0 0 0 0 0 0\r'; } >unused.RMA
MODULUS=3e38 AREA=3e38 scheme 3 "1 1 1 0 0" "2 1 2 0 0" "3 1 3 0 0" >overflow.RMA
{ echo " Цепь"; echo h; echo "8 7 3 1 1"; echo h
  for p in 1 2 3 4 5 6 7 8; do echo "$p $((p * 100)) 0 0 0 0 0 0 0"; done; echo h
  for e in 1 2 3 4 5 6 7; do echo "$e $e $((e + 1)) 10 100 0 0 0 1"; done; echo h
  echo "1 1 1 0 0"; echo "2 1 2 0 0"; echo "3 1 3 0 0"; echo h; echo "1 72000"; echo =
} | iconv -f utf-8 -t cp866 | crlf >eight.RMA

"$FRAMEPLAN" --analyse good.RMA -o good.out || fail "the good scheme fails"

# case table: exit code | expected text on stderr | command...
check() {
  local want=$1 text=$2; shift 2
  set +e
  "$@" >out.txt 2>err.txt
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "$*: exit $got, expected $want; stderr: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$*: stderr lacks '$text': $(cat err.txt)"
  if [ "$want" -ne 0 ]; then [ ! -s out.txt ] || fail "$*: wrote a report on failure"; fi
  [ ! -e MAT.TMP ] || fail "$*: MAT.TMP left behind"
}
check 3 "cannot open missing.RMA"            "$FRAMEPLAN" --analyse missing.RMA
mkdir adir.RMA
check 3 "adir.RMA: it is a directory"        "$FRAMEPLAN" --analyse adir.RMA
check 3 "garbled.RMA:6: ожидалось число"     "$FRAMEPLAN" --analyse garbled.RMA
check 3 "short.RMA:8: неожиданный конец"     "$FRAMEPLAN" --analyse short.RMA
check 3 "overfull.RMA:3: число узлов 10001"    "$FRAMEPLAN" --analyse overfull.RMA
check 1 "Система не имеет решения"           "$FRAMEPLAN" --analyse mechanism.RMA
check 1 "the frame is a mechanism: node 1 moves in Y, rotation; node 2 moves in Y, rotation" "$FRAMEPLAN" --analyse mechanism.RMA
check 1 "Узел    3 не связан с элементами"    "$FRAMEPLAN" --analyse unused.RMA
check 1 "Переполнение"                       "$FRAMEPLAN" --analyse overflow.RMA
check 1 "8 nodes, but the matrix store takes at most 7" env KALVORA_MATRIX_BLOCKS=1 "$FRAMEPLAN" --analyse eight.RMA
check 0 "KALVORA_MATRIX_BLOCKS=0 ignored"    env KALVORA_MATRIX_BLOCKS=0 "$FRAMEPLAN" --analyse eight.RMA
check 2 "needs"                              "$FRAMEPLAN" --analyse
check 2 "unknown option"                     "$FRAMEPLAN" --analyse good.RMA --frobnicate
check 4 "cannot write"                       "$FRAMEPLAN" --analyse good.RMA -o "$tmp/no/such/dir/x.RMA"

# A failed analysis leaves an existing report alone.
cp good.out keep.RMA
set +e; "$FRAMEPLAN" --analyse mechanism.RMA -o keep.RMA 2>/dev/null; set -e
cmp -s keep.RMA good.out || fail "a failed analysis replaced the report"

# The report replaces the file a link names, keeps its permissions, leaves a
# file named like a temporary one alone and leaves no temporary file behind.
echo old >target.RMA; chmod 640 target.RMA; ln -s target.RMA link.RMA
echo mine >target.RMA.tmp; echo mine >link.RMA.tmp
"$FRAMEPLAN" --analyse good.RMA -o link.RMA || fail "-o link: exit $?"
[ -L link.RMA ] || fail "-o replaced the link itself"
cmp -s target.RMA good.out || fail "-o link: the linked file was not written"
[ "$(stat -c %a target.RMA)" = 640 ] || fail "-o: permissions $(stat -c %a target.RMA), expected 640"
[ "$(cat target.RMA.tmp)$(cat link.RMA.tmp)" = minemine ] || fail "-o overwrote a file of its own"
[ -z "$(find . -name '.*.RMA.*')" ] || fail "-o left a temporary file: $(find . -name '.*.RMA.*')"
if [ "$(id -u)" -ne 0 ]; then  # root may write a read-only file anyway
  echo old >ro.RMA; chmod 444 ro.RMA
  check 4 "cannot write ro.RMA" "$FRAMEPLAN" --analyse good.RMA -o ro.RMA
  [ "$(cat ro.RMA)" = old ] || fail "a read-only report was replaced"
fi

# --help and --version as on any Linux tool.
"$FRAMEPLAN" --help >help.txt || fail "--help: exit $?"
grep -q "^Usage: frameplan" help.txt || fail "--help: no usage line"
grep -q -- "--analyse IN.RMA" help.txt || fail "--help: no --analyse"
for args in "--analyse good.RMA --help" "-o x.RMA -h" "--analyse -h --help"; do
  # shellcheck disable=SC2086
  "$FRAMEPLAN" $args >help2.txt || fail "$args: exit $?"
  grep -q "^Usage: frameplan" help2.txt || fail "$args: no usage line"
done
[ ! -e -h ] && [ ! -e x.RMA ] || fail "--help ran the analysis"
"$FRAMEPLAN" --version | grep -q "^frameplan (Kalvora) 2.1$" || fail "--version"
"$FRAMEPLAN" --analyse good.RMA -V | grep -q "^frameplan (Kalvora) 2.1$" || fail "--analyse ... -V"
echo ok

# A file name that is not UTF-8 is shown with its odd bytes escaped, never raw.
bad=$(printf 'nosuch\377.RMA')
code=0
"$FRAMEPLAN" --analyse "$bad" 2>err.txt || code=$?
[ "$code" = 3 ] || fail "missing non-UTF-8 input: exit $code, expected 3"
grep -qF 'nosuch\xFF.RMA' err.txt || fail "the odd byte is not escaped: $(cat -v err.txt)"
! LC_ALL=C grep -q $'\377' err.txt || fail "a raw byte reached standard error: $(cat -v err.txt)"
