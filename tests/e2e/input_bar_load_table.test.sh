# A column fixed at its foot under a wind load along global X entered with
# the loads menu's load on picked bars (item 3) as a trapezoidal load per
# vertical projection, 0 at the foot and q2 at the top, then edited in the
# table of the loads on bars (item 4) to q1 at the foot. Analysed and saved.
#
# The column runs up from (0, 0) to (0, h): its local y axis points to -X,
# so a load towards +X is qy = -q. Closed forms of the cantilever under a
# load varying linearly from q1 at the foot to q2 at the top: the horizontal
# reaction -(q1 + q2)·h/2, the moment at the foot h²(q1 + 2 q2)/6
# (counter-clockwise positive), no vertical reaction.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

q1=1 q2=3 h=400 A=100 I=10000
input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 2"; value $A; value $I; echo "key N"
  kpoint 0 0; kpoint 0 $h; echo "key Enter"; echo "key Enter"        # nodes 1, 2: element 1
  # Fixed at the foot; the cursor is at the top.
  echo "key 7"
  repeat 4 Down
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  echo "key 8"
  # Trapezoidal, along X, per length of the projection: 0 and q2.
  echo "key 3"; value 2; value 3; value 2; value 0; value $q2; echo "key H"; echo "key Enter"
  # The table: qy1 becomes -q1; qx1 typed as 0 again changes nothing.
  echo "key 4"; echo "key 2"; value -$q1; echo "key 1"; value 0
  echo "key Esc"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key 4"; echo "key 1"; echo "text column"; echo "key Enter"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/column.RMA" ] || fail "column.RMA was not written"

t="$dir/t.txt"
rma_table "$dir/column.RMA" > "$t"
num() { awk "BEGIN { printf \"%.6f\", $1 }"; }
expect_row "$t" C 0 0 2 1 3 1 1
# N, Q, M at mid-length (the load on the upper half, from qm = (q1 + q2)/2
# to q2 over h/2: Q = (qm + q2)/2·h/2, M = -(h/2)²(qm + 2 q2)/6), the
# material, then qx1 qy1 qx2 qy2.
qm=$(num "($q1 + $q2) / 2")
expect_row "$t" E 1 0.011 1 2 $A $I 0 "$(num "($qm + $q2) / 2 * $h / 2")" \
  "$(num "-($h / 2) * ($h / 2) * ($qm + 2 * $q2) / 6")" 1 0 -$q1 0 -$q2
expect_row "$t" S 1 0.011 1 1 0 "$(num "-($q1 + $q2) * $h / 2")"
expect_row "$t" S 2 0.011 1 2 0 0
expect_row "$t" S 3 0.011 1 3 0 "$(num "$h * $h * ($q1 + 2 * $q2) / 6")"
