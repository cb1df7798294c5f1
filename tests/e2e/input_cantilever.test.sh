# A cantilever built from nothing with keys only: a bar with typed area and
# inertia between two typed nodes, a fixed end of three support records
# picked with Q, a tip load; analysed and saved.
#
# Checked against the textbook cantilever (E 72000, L 600, I 20000, tip
# load P = -10 in Y): tip deflection P L^3 / (3 E I) = -0.5, tip rotation
# P L^2 / (2 E I) = -0.00125, support reactions 0, -P = 10 and -P L = 6000
# (counter-clockwise), shear Q = -P = 10, moment at mid-span P L / 2 = -3000.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"                        # main menu: scheme
  echo "key 2"                        # bar with typed section
  value 100
  value 20000
  echo "key N"                        # no hinge
  kpoint 0 0                          # node 1 (new)
  kpoint 600 0                        # node 2 (new), element 1
  echo "key Enter"                    # end of the chain
  echo "key Enter"                    # no new chain
  echo "key 7"                        # supports: the cursor is at (600, 0)
  repeat 6 Left                       # cursor step 100: to (0, 0)
  echo "key Q"; echo "key Esc"        # a cancelled direction adds nothing
  echo "key 7"
  echo "key Q"; value 1
  echo "key Q"; value 2
  echo "key Q"; value 3
  echo "key Enter"
  echo "key 8"; echo "key 1"          # nodal loads
  value 0; value -10; value 0
  repeat 6 Right
  echo "key Q"
  echo "key Enter"                    # no more nodes
  echo "key Esc"                      # load menu -> scheme menu
  echo "key Esc"                      # scheme menu -> main menu
  analyse                             # analysis
  echo "key 4"; echo "key 1"          # file menu: save
  echo "text cant"; echo "key Enter"
  echo "key Enter"                    # keep the title
  echo "key Esc"                      # file menu -> main menu
  echo "key Esc"                      # end
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/cant.RMA" ] || fail "cant.RMA was not written"
rma_table "$dir/cant.RMA" > "$dir/t.txt"

expect_row "$dir/t.txt" C 0 0 2 1 3 1 1
#                         x    y  px   py  mz  ux    uy     az
expect_row "$dir/t.txt" N 1 1e-4 0 0 0 0 0 0 0 0
expect_row "$dir/t.txt" N 2 1e-4 600 0 0 -10 0 0 -0.5 -0.00125
#                      start end area  inertia   N  Q   M     material
expect_row "$dir/t.txt" E 1 0.011 1 2 100 20000 0 10 -3000 1
#                      node dir displacement reaction
expect_row "$dir/t.txt" S 1 0.011 1 1 0 0
expect_row "$dir/t.txt" S 2 0.011 1 2 0 10
expect_row "$dir/t.txt" S 3 0.011 1 3 0 6000
expect_row "$dir/t.txt" M 1 0 72000
