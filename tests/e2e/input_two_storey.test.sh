# A two-storey, two-bay frame built from nothing with keys only: columns as
# solid bars in three chains of typed nodes, roof and floor beams of the
# beam section picked node to node with Q, one floor beam hinged at its
# start, three fixed feet, a wind load at the first floor and a distributed
# load on the roof; analysed and saved.
#
# Checked by hand: the section formulas (solid 30 x 30: A 900, I 67500;
# beam h 40, web 1, flanges 20 + 20: A 80, c 20, I 1600 (20 + 40/3) -
# 80 * 400 = 21333.33), the roof load w = -2 on two spans of 600, a member
# load on each roof beam whose simple-beam shares the node table keeps
# (PY -600, -1200, -600), and the statics of the whole
# frame: the reactions balance the loads in X, in Y and in moment about the
# origin, and the hinged end of the floor beam carries no moment.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  # Columns: three chains of new nodes, bottom to top.
  echo "key 4"; value 30; value 30
  kpoint 0 0; kpoint 0 400; kpoint 0 800; echo "key Enter"            # nodes 1-3
  kpoint 600 0; kpoint 600 400; kpoint 600 800; echo "key Enter"      # nodes 4-6
  kpoint 1200 0; kpoint 1200 400; kpoint 1200 800; echo "key Enter"   # nodes 7-9
  echo "key Enter"
  # Beams between existing nodes; the cursor is at (1200, 800), step 100.
  echo "key 5"; value 40; value 1; value 20; value 20
  repeat 12 Left; echo "key Q"                                         # node 3
  repeat 6 Right; echo "key Q"                                         # node 6: element 7
  repeat 6 Right; echo "key Q"                                         # node 9: element 8
  echo "key Enter"
  repeat 12 Left; repeat 4 Down; echo "key Q"                         # node 2
  repeat 6 Right; echo "key Q"                                         # node 5: element 9
  echo "key Enter"; echo "key Enter"
  # The right floor beam, hinged at node 5.
  echo "key 2"; value 80; value 21333.33; echo "key Y"
  echo "key Q"                                                         # node 5 (cursor there)
  repeat 6 Right; echo "key Q"                                         # node 8: element 10
  echo "key Enter"; echo "key Enter"
  # Fixed feet at nodes 7, 4 and 1; the cursor is at (1200, 400).
  echo "key 7"
  repeat 4 Down
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  repeat 6 Left
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  repeat 6 Left
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  # Wind at the first floor (node 2), then the roof load 3 -> 6 -> 9.
  echo "key 8"; echo "key 1"; value 100; value 0; value 0
  repeat 4 Up; echo "key Q"; echo "key Enter"
  echo "key 2"; value -2
  repeat 4 Up; echo "key Q"
  repeat 6 Right; echo "key Q"
  repeat 6 Right; echo "key Q"
  echo "snap loaded.png"                                               # before any redraw
  echo "key Enter"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key 4"; echo "key 1"; echo "text frame2"; echo "key Enter"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/frame2.RMA" ] || fail "frame2.RMA was not written"
# The loads are drawn as they are entered, before any redraw: the roof
# load, now a member load on both roof beams, as a row of arrows over them.
compare_golden "$dir/loaded.png" input_two_storey_loaded.png
t="$dir/t.txt"
rma_table "$dir/frame2.RMA" > "$t"

expect_row "$t" C 0 0 9 10 9 1 1
# Geometry and loads (x y px py mz).
expect_row "$t" N 1 1e-3 0 0 0 0 0
expect_row "$t" N 2 1e-3 0 400 100 0 0
expect_row "$t" N 3 1e-3 0 800 0 -600 0
expect_row "$t" N 4 1e-3 600 0 0 0 0
expect_row "$t" N 5 1e-3 600 400 0 0 0
expect_row "$t" N 6 1e-3 600 800 0 -1200 0
expect_row "$t" N 7 1e-3 1200 0 0 0 0
expect_row "$t" N 8 1e-3 1200 400 0 0 0
expect_row "$t" N 9 1e-3 1200 800 0 -600 0
# Elements: references (hinge as a negative start), sections, material 1.
expect_row "$t" E 1 0.011 1 2 900 67500 - - - 1
expect_row "$t" E 2 0.011 2 3 900 67500 - - - 1
expect_row "$t" E 3 0.011 4 5 900 67500 - - - 1
expect_row "$t" E 4 0.011 5 6 900 67500 - - - 1
expect_row "$t" E 5 0.011 7 8 900 67500 - - - 1
expect_row "$t" E 6 0.011 8 9 900 67500 - - - 1
expect_row "$t" E 7 0.011 3 6 80 21333.33 - - - 1
expect_row "$t" E 8 0.011 6 9 80 21333.33 - - - 1
expect_row "$t" E 9 0.011 2 5 80 21333.33 - - - 1
expect_row "$t" E 10 0.011 -5 8 80 21333.33 - - - 1
# Supports: node, direction, no prescribed displacement.
i=1
for node in 7 4 1; do
  for d in 1 2 3; do
    expect_row "$t" S $i 0 $node $d 0
    i=$((i + 1))
  done
done

# Statics: sum of reactions against the loads (PX 100 at (0, 400); PY -600,
# -1200, -600 at x = 0, 600, 1200). Moment of the loads about the origin:
# -400 * 100 + 600 * -1200 + 1200 * -600 = -1480000.
read -r sx sy sm < <(awk '
  $1 == "N" { x[$2] = $3 }
  $1 == "S" { node = $3; d = $4; r = $6
              if (d == 1) sx += r
              if (d == 2) { sy += r; sm += x[node] * r }
              if (d == 3) sm += r }
  END { printf "%.4f %.4f %.4f\n", sx, sy, sm }' "$t")
expect_near "sum of X reactions" "$sx" -100 0.1
expect_near "sum of Y reactions" "$sy" 2400 0.1
expect_near "moment of the reactions about the origin" "$sm" 1480000 20
# The frame really sways and bends: the roof moves with the wind.
ux9=$(rma_value "$t" N 9 7)
awk -v u="$ux9" 'BEGIN { exit !(u > 0.001) }' || fail "roof node 9 does not sway (UX $ux9)"

# The hinged start of element 10 (length 600): M1 = M - Q L / 2 = 0.
m=$(rma_value "$t" E 10 8)
q=$(rma_value "$t" E 10 7)
m1=$(awk -v m="$m" -v q="$q" 'BEGIN { printf "%.4f", m - q * 300 }')
expect_near "moment at the hinge of element 10" "$m1" 0 2
# ... while the rigid end at node 8 does carry one.
awk -v m="$m" -v q="$q" 'BEGIN { m2 = m + q * 300; exit !(m2 > 10 || m2 < -10) }' ||
  fail "element 10 carries no moment at its rigid end"
