# A minus and then a blank at a number prompt is zero, not -0 (shown and
# saved as "-0.0"): typed as the X of a node given with K.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"
  echo "key K"; echo "text -"; echo "key Space"; echo "text -"; echo "key Space"
  echo "snap typed.png"
  echo "key Enter Enter Enter"
  echo "key Enter"
  echo "key Esc"
  save_as "minus"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/minus.RMA" ] || fail "minus.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/minus.RMA" > "$t"
expect_row "$t" C 0 0 1 0 0 1 1
[ "$(rma_value "$t" N 1 2)" = 0.0 ] || fail "node 1 X is $(rma_value "$t" N 1 2), expected 0.0"
[ "$(rma_value "$t" N 1 3)" = 0.0 ] || fail "node 1 Y is $(rma_value "$t" N 1 3), expected 0.0"
compare_golden "$dir/typed.png" daily_minus_blank.png
