# A fixed-fixed beam built with keys only and loaded with the loads menu's
# distributed load (item 2) picked node to node along its one bar: the load
# becomes a member load on the bar. Analysed; the results menu with labels
# (the curved M diagram, the load's arrows and intensity, the extreme of M
# in the span) and the element table are pictured; saved.
#
# Checked against the closed forms of a fixed-fixed beam of length L under
# a uniform load q (here downwards, q = w < 0): end moments qL²/12 (the
# sign of the program: hogging negative), M at mid-length -qL²/24, end
# shears -qL/2 and qL/2, the largest M at L/2; the file keeps the simple-
# beam shares qL/2 in PY and the load on the element line after the
# material number.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

w=-2 L=600 A=100 I=10000
input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 2"; value $A; value $I; echo "key N"
  kpoint 0 0; kpoint $L 0; echo "key Enter"; echo "key Enter"        # nodes 1, 2: element 1
  # Fixed at both ends; the cursor is at node 2.
  echo "key 7"
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  repeat 6 Left
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  # The distributed load from node 1 to node 2, w < 0: downwards.
  echo "key 8"; echo "key 2"; value $w
  echo "key Q"
  repeat 6 Right; echo "key Q"
  echo "key Enter"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key B"                        # fit the picture with its diagrams
  echo "key 3"                        # results menu
  echo "key L"                        # labels on
  echo "snap diagram.png"
  echo "key 8 H"                      # element query: the one bar
  echo "snap element.png"
  echo "key Esc Esc"
  echo "key Esc"
  echo "key 4"; echo "key 1"; echo "text beam"; echo "key Enter"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/beam.RMA" ] || fail "beam.RMA was not written"
compare_golden "$dir/diagram.png" input_member_load_diagram.png
compare_golden "$dir/element.png" input_member_load_element.png

t="$dir/t.txt"
rma_table "$dir/beam.RMA" > "$t"
num() { awk "BEGIN { printf \"%.6f\", $1 }"; }
share=$(num "$w * $L / 2")
expect_row "$t" C 0 0 2 1 6 1 1
expect_row "$t" N 1 1e-3 0 0 0 "$share" 0
expect_row "$t" N 2 1e-3 "$L" 0 0 "$share" 0
# N, Q, M at mid-length, the material, then qx1 qy1 qx2 qy2.
expect_row "$t" E 1 0.011 1 2 $A $I 0 0 "$(num "-($w) * $L * $L / 24")" 1 0 $w 0 $w
# The fixed-end moments are the rotation reactions (records 3 at node 2
# and 6 at node 1, counter-clockwise positive).
expect_row "$t" S 3 0.011 2 3 0 "$(num "$w * $L * $L / 12")"
expect_row "$t" S 6 0.011 1 3 0 "$(num "-($w) * $L * $L / 12")"

# The saved scheme analysed again by the batch: the end values.
(cd "$dir" && "$FRAMEPLAN" --analyse beam.RMA --json beam.json > /dev/null) || fail "batch analysis of beam.RMA failed"
j="$dir/beam.json"
expect_near M1 "$(jq '.elements[0].M1' "$j")" "$(num "$w * $L * $L / 12")" 0.01
expect_near M2 "$(jq '.elements[0].M2' "$j")" "$(num "$w * $L * $L / 12")" 0.01
expect_near Q1 "$(jq '.elements[0].Q1' "$j")" "$(num "-($w) * $L / 2")" 1e-6
expect_near Q2 "$(jq '.elements[0].Q2' "$j")" "$(num "$w * $L / 2")" 1e-6
expect_near "x of M_max" "$(jq '.elements[0].M_max.x' "$j")" "$(num "$L / 2")" 1e-6
[ "$(jq -c '.elements[0].member_load' "$j")" = "{\"qx1\":0,\"qy1\":$w,\"qx2\":0,\"qy2\":$w}" ] ||
  fail "member_load $(jq -c '.elements[0].member_load' "$j")"
[ "$(jq -c '[.nodes[].py]' "$j")" = '[0,0]' ] || fail "true nodal loads $(jq -c '[.nodes[].py]' "$j")"
