# Support direction 4 holds X, Y and the rotation at one pick: the records
# of the directions the node does not hold yet, in the order X, Y, rotation.
# A node held in all three is refused with a message and no record.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1 1"; kpoint 0 0; kpoint 100 0; echo "key Enter"
  echo "key 7"                       # the cursor is at (100, 0), node 2
  echo "key Q"; value 2              # node 2 held in Y
  echo "key Q"; value 4              # then fixed: X and the rotation added
  echo "key Left"; echo "key Q"; value 4   # node 1 fixed at one pick
  echo "key Q"; echo "key Enter"     # again (4 offered): refused
  echo "snap refused.png"
  echo "key Space"
  echo "key Esc"
  save_as "base"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/base.RMA" ] || fail "base.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/base.RMA" > "$t"
expect_row "$t" C 0 0 2 0 6 1 1
#                 node direction
expect_row "$t" S 1 0 2 2 0 0
expect_row "$t" S 2 0 2 1 0 0
expect_row "$t" S 3 0 2 3 0 0
expect_row "$t" S 4 0 1 1 0 0
expect_row "$t" S 5 0 1 2 0 0
expect_row "$t" S 6 0 1 3 0 0
compare_golden "$dir/refused.png" input_fixed_base_refused.png
