# A grid step of 0 or below is refused with a message on the status line
# and a key wait; the step stays as it was (the next X offers 100 again).
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key X"; echo "text 0"; echo "key Enter"
  echo "snap zero.png"
  echo "key Space"
  echo "key X"; echo "text -5"; echo "key Enter"
  echo "key Up"                      # one whole key answers the wait
  echo "key X"
  echo "snap offered.png"
  echo "key Esc"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
compare_golden "$dir/zero.png" daily_grid_zero.png
compare_golden "$dir/offered.png" daily_grid_offered.png
