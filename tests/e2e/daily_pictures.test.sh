# A portal frame measured in metres (4 wide, 3 high) built with keys:
# columns fixed at (0,0) and pinned at (4,0), a sway load 10 at the top
# left, a load -20 down at the top right, E = 2.1e8 for all bars (editing
# item 6, A). After the analysis the scales are chosen for the frame (the
# defaults would cover it with a hinge mark larger than the frame and run
# the arrows off the screen); B fits the whole picture with a margin; the
# labels (L) number nodes and elements and give the end values of the
# diagrams shown. Goldens looked at: auto scales and fit, the results menu
# with the chosen scales, the labelled N and M diagrams.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 2"; value 0.01; value 0.0001; echo "key N"
  kpoint 4 0; kpoint 4 3; kpoint 0 3; kpoint 0 0     # nodes 1..4, elements 1..3
  echo "key Enter Enter"
  echo "key 7"                                       # the cursor is on node 4 (0,0)
  echo "key X"; value 1                              # cursor step 1
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  repeat 4 Right                                     # (4, 0): node 1
  echo "key Q"; value 1; echo "key Q"; value 2
  echo "key Enter"
  echo "key 8"; echo "key 1"; value 0; value -20; value 0
  repeat 3 Up; echo "key Q"; echo "key Enter"        # (4, 3): node 2
  echo "key 1"; value 10; value 0; value 0
  repeat 4 Left; echo "key Q"; echo "key Enter"      # (0, 3): node 3
  echo "key Esc"
  echo "key 9"; echo "key 6"; value 210000000; echo "key A"; echo "key Esc"
  echo "key Esc"
  analyse
  echo "key B"
  echo "idle"
  echo "snap fitted.png"
  echo "key 3"
  echo "snap scales.png"
  echo "key 2"; echo "key 3"; echo "key L"            # Q and M off, labels on: N only
  echo "idle"
  echo "snap labels_n.png"
  echo "key 1"; echo "key 3"                          # N off, M on
  echo "idle"
  echo "snap labels_m.png"
  echo "key Esc"
  save_as "portal"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
t="$dir/t.txt"
rma_table "$dir/portal.RMA" > "$t"
expect_row "$t" C 0 0 4 3 5 1 2
expect_row "$t" M 2 0 210000000
#                x y px  py
expect_row "$t" N 2 0 4 3 0 -20
expect_row "$t" N 3 0 0 3 10 0
compare_golden "$dir/fitted.png" daily_fitted.png
compare_golden "$dir/scales.png" daily_scales.png
compare_golden "$dir/labels_n.png" daily_labels_n.png
compare_golden "$dir/labels_m.png" daily_labels_m.png
