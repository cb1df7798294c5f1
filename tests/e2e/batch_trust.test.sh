# Batch mode on what the analysis now sees for itself: a pinned truss with
# no rotation records (its held rotations and the equilibrium residual with
# -v), and a truss panel without a diagonal refused as a named mechanism.
source "$SRC/tests/e2e/lib.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

crlf() { sed 's/$/\r/'; }
# A truss of the nodes and hinged bars given, on a pin at node 1 and a
# roller in Y at node 2, loaded down at node 3 (and turned there by MZ).
truss() {  # $1 node lines, $2 bar pairs
  local nodes=$1 bars=$2
  local nn ne
  nn=$(echo "$nodes" | wc -l); ne=$(echo "$bars" | wc -l)
  {
    echo " Ферма"; echo h; echo "$nn $ne 3 1 1"; echo h
    local i=0
    while read -r x y; do i=$((i + 1)); py=0; [ $i -eq 3 ] && py=-10
      mz=0; [ $i -eq 3 ] && mz=${MZ:-0}
      echo "$i $x $y 0 $py $mz 0 0 0"; done <<<"$nodes"
    echo h
    i=0
    while read -r a b; do i=$((i + 1)); echo "$i -$a -$b 10 0 0 0 0 1"; done <<<"$bars"
    echo h; echo "1 1 1 0 0"; echo "2 1 2 0 0"; echo "3 2 2 0 0"; echo h; echo "1 72000"; echo =
  } | iconv -f utf-8 -t cp866 | crlf
}
truss $'0 0\n400 0\n200 300' $'1 2\n2 3\n3 1' >triangle.RMA
truss $'0 0\n300 0\n370 250\n70 250' $'1 2\n2 3\n3 4\n4 1' >panel.RMA
MZ=25 truss $'0 0\n400 0\n200 300' $'1 2\n2 3\n3 1' >turned.RMA

set +e
"$FRAMEPLAN" --analyse triangle.RMA -v >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "triangle: exit $rc: $(cat err.txt)"
grep -qF "held rotations (no rigid bar end): nodes 1, 2, 3" err.txt || fail "triangle: no held rotations: $(cat err.txt)"
grep -qE "equilibrium: largest residual [0-9.]+e-[0-9]+ of the largest load" err.txt ||
  fail "triangle: no equilibrium line: $(cat err.txt)"
# The two supports in Y carry the load 10 between them, 5 each.
iconv -f cp866 -t utf-8 out.txt | tr -d '\r' | awk '$1 == 2 && $2 == 1 && $3 == 2 {print $5}' | grep -qx "5.00" ||
  fail "triangle: reaction of the pin in Y is not 5.00: $(cat out.txt)"

set +e
"$FRAMEPLAN" --analyse panel.RMA >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "panel: exit $rc, expected 1: $(cat err.txt)"
grep -qF "panel.RMA: the frame is a mechanism: node 3 moves in X, Y; node 4 moves in X, Y" err.txt ||
  fail "panel: mechanism not named: $(cat err.txt)"
[ ! -s out.txt ] || fail "panel: wrote a report"
# A moment on a truss node has nothing to act on: solved, with the
# equilibrium warning on stderr even without -v.
set +e
"$FRAMEPLAN" --analyse turned.RMA >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "turned: exit $rc: $(cat err.txt)"
grep -qE "Равновесие узлов не выполнено: невязка [0-9.]+e[-+][0-9]+ от наибольшей нагрузки" err.txt ||
  fail "turned: no equilibrium warning: $(cat err.txt)"
echo ok
