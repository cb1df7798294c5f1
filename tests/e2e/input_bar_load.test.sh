# A sloped rafter built with keys only and loaded with the loads menu's
# load on picked bars (item 3): a gravity load per horizontal length,
# picked with H. A wrong load entered first is removed again in the table
# of the member loads (item 4), which is pictured with the right one.
# Analysed; the results menu with labels (the load's arrows, the curved M
# diagram with its extreme) and the element table are pictured; saved.
#
# The rafter runs from (0, 0) to (a, h) = (400, 300), L = 500, pinned at
# the eaves and held in Y at the ridge. A load w per horizontal length
# (here downwards, w < 0) is w·cos α per unit of the rafter, with the
# components w·cos α·sin α along it and w·cos²α across it (cos α = 0.8,
# sin α = 0.6). Closed forms of the simply supported rafter: vertical
# reactions -w·a/2, none horizontal, M at mid-length -w·a²/8 where N and Q
# vanish; the file keeps the load on the element line after the material
# number and the simple-beam shares (0, w·a/2) at both nodes.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

w=-2 a=400 h=300 A=100 I=10000
input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 2"; value $A; value $I; echo "key N"
  kpoint 0 0; kpoint $a $h; echo "key Enter"; echo "key Enter"       # nodes 1, 2: element 1
  # Held in Y at the ridge, where the cursor is; pinned at the eaves.
  echo "key 7"
  echo "key Q"; value 2
  repeat 4 Left; repeat 3 Down
  echo "key Q"; value 1; echo "key Q"; value 2
  echo "key Enter"
  echo "key 8"
  # A wrong load first: uniform, local y, 5, on the rafter; then removed.
  echo "key 3"; value 1; value 2; value 5; echo "key H"; echo "key Enter"
  echo "key 4"
  echo "snap wrong.png"
  echo "key 5"; echo "key Y"          # the table is empty then and closes
  # The gravity load: uniform, global Y, per projected length, w.
  echo "key 3"; value 1; value 4; value 2; value $w; echo "key H"; echo "key Enter"
  echo "key 4"
  echo "snap table.png"
  echo "key Esc"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key 3"                        # results menu
  # The displacements are nil but for rounding (the rafter's chord cannot
  # turn, and its axial strain sums to nothing): a displacement scale by
  # hand, so that the picture shows no rounding blown up.
  echo "key 4"; value 1
  echo "key 1"; echo "key 2"          # the N and Q diagrams off: the load and M
  echo "key B"                        # fit the picture with its diagrams
  echo "key L"                        # labels on
  echo "snap diagram.png"
  echo "key 8 H"                      # element query: the one bar
  echo "snap element.png"
  echo "key Esc Esc"
  echo "key Esc"
  echo "key 4"; echo "key 1"; echo "text rafter"; echo "key Enter"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/rafter.RMA" ] || fail "rafter.RMA was not written"
compare_golden "$dir/table.png" input_bar_load_table.png
compare_golden "$dir/diagram.png" input_bar_load_diagram.png
compare_golden "$dir/element.png" input_bar_load_element.png

t="$dir/t.txt"
rma_table "$dir/rafter.RMA" > "$t"
num() { awk "BEGIN { printf \"%.6f\", $1 }"; }
qx=$(num "$w * 0.8 * 0.6") qy=$(num "$w * 0.8 * 0.8")
expect_row "$t" C 0 0 2 1 3 1 1
expect_row "$t" N 1 1e-3 0 0 0 "$(num "$w * $a / 2")" 0
expect_row "$t" N 2 1e-3 $a $h 0 "$(num "$w * $a / 2")" 0
# N, Q, M at mid-length, the material, then qx1 qy1 qx2 qy2.
expect_row "$t" E 1 0.011 1 2 $A $I 0 0 "$(num "-($w) * $a * $a / 8")" 1 "$qx" "$qy" "$qx" "$qy"
expect_row "$t" S 1 0.011 2 2 0 "$(num "-($w) * $a / 2")"
expect_row "$t" S 2 0.011 1 1 0 0
expect_row "$t" S 3 0.011 1 2 0 "$(num "-($w) * $a / 2")"

# The saved scheme analysed again by the batch: the load and the extreme.
(cd "$dir" && "$FRAMEPLAN" --analyse rafter.RMA --json rafter.json > /dev/null) || fail "batch analysis of rafter.RMA failed"
j="$dir/rafter.json"
expect_near qx1 "$(jq '.elements[0].member_load.qx1' "$j")" "$qx" 1e-6
expect_near qy2 "$(jq '.elements[0].member_load.qy2' "$j")" "$qy" 1e-6
expect_near M_max "$(jq '.elements[0].M_max.value' "$j")" "$(num "-($w) * $a * $a / 8")" 0.01
expect_near "x of M_max" "$(jq '.elements[0].M_max.x' "$j")" 250 1e-6
[ "$(jq -c '[.nodes[].py]' "$j")" = '[0,0]' ] || fail "true nodal loads $(jq -c '[.nodes[].py]' "$j")"
