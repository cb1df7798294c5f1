# Nodes and bars placed with mouse clicks through the headless backend: two
# clicks in node input, then a bar chain of two clicks; the click's point is
# the cursor under the pointer. The coordinates follow from the start-up
# view worked out by hand: the world window (0, -50)-(1000, 1050) fitted
# into the 640 x 424 view area gives 1100 / 417 = 2.63789 world units per
# pixel upwards and, times the pixel aspect (172 / 640) / (130 / 480), 2.61760
# across; so 100 pixels right are 261.76 and 150 pixels up are 395.68.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"
  echo "move 300 200"; echo "click 300 200"          # node 1
  echo "move 400 200"; echo "click 400 200"          # node 2
  echo "key Enter"
  echo "key 2"; value 10; value 100; echo "key N"
  echo "move 300 300"; echo "click 300 300"          # node 3
  echo "move 300 150"; echo "click 300 150"          # node 4, element 1
  echo "key Enter Enter"
  echo "key Esc"
  save_as "clicks"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/clicks.RMA" ] || fail "clicks.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/clicks.RMA" > "$t"
expect_row "$t" C 0 0 4 1 0 1 1
expect_row "$t" E 1 0 3 4 10 100
v() { rma_value "$t" N "$1" "$2"; }
d() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
# One decimal in the file: differences within 0.1.
expect_near "node 2 - node 1 in X" "$(d "$(v 1 2)" "$(v 2 2)")" 261.76 0.1
expect_near "node 2 - node 1 in Y" "$(d "$(v 1 3)" "$(v 2 3)")" 0 0
expect_near "node 4 - node 3 in Y" "$(d "$(v 3 3)" "$(v 4 3)")" 395.68 0.1
expect_near "node 4 - node 3 in X" "$(d "$(v 3 2)" "$(v 4 2)")" 0 0
expect_near "node 3 - node 1 in X" "$(d "$(v 1 2)" "$(v 3 2)")" 0 0
expect_near "node 1 - node 3 in Y" "$(d "$(v 3 3)" "$(v 1 3)")" 263.79 0.1
