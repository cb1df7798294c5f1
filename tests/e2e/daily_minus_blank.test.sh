# A minus and then a blank at a number prompt is zero, not -0 (shown and
# saved as "-0.0"): typed as the X and Y of a node given with K; the next K
# offers the value typed (snapped at its "X=" prompt) and Enter keeps it.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"
  echo "key K"; echo "text -"; echo "key Space"; echo "text -"; echo "key Space"
  echo "key K"
  echo "snap typed.png"
  echo "key Enter Enter"
  echo "key Enter"
  echo "key Esc"
  save_as "minus"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/minus.RMA" ] || fail "minus.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/minus.RMA" > "$t"
expect_row "$t" C 0 0 2 0 0 1 1
for n in 1 2; do
  [ "$(rma_value "$t" N $n 2)" = 0.0 ] || fail "node $n X is $(rma_value "$t" N $n 2), expected 0.0"
  [ "$(rma_value "$t" N $n 3)" = 0.0 ] || fail "node $n Y is $(rma_value "$t" N $n 3), expected 0.0"
done
compare_golden "$dir/typed.png" daily_minus_blank.png
