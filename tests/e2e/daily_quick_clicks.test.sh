# Two quick clicks in node input: each click comes with its own pointer
# motion and no pause before it (as `xdotool mousemove ... click 1` or a
# quick hand gives), so the click's key arrives before the cursor has
# followed the pointer. Each node must still land where its click was made.
# Start-up view as in input_clicks.test.sh: 100 pixels right are 261.76
# world units, 150 pixels up 395.68.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"
  echo "click 300 200"          # node 1
  echo "click 400 200"          # node 2, 100 pixels to the right
  echo "click 400 50"           # node 3, 150 pixels up from node 2
  echo "key Enter"
  echo "key Esc"
  save_as "quick"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/quick.RMA" ] || fail "quick.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/quick.RMA" > "$t"
expect_row "$t" C 0 0 3 0 0 1 1
v() { rma_value "$t" N "$1" "$2"; }
d() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
expect_near "node 2 - node 1 in X" "$(d "$(v 1 2)" "$(v 2 2)")" 261.76 0.1
expect_near "node 2 - node 1 in Y" "$(d "$(v 1 3)" "$(v 2 3)")" 0 0
expect_near "node 3 - node 2 in X" "$(d "$(v 2 2)" "$(v 3 2)")" 0 0
expect_near "node 3 - node 2 in Y" "$(d "$(v 2 3)" "$(v 3 3)")" 395.68 0.1
