# An arrow key at each of the three one-key waits of the scheme input (the
# hinge question, "Нажмите любую клавишу" after a refused bar, "Удалить
# схему (Y/N) ?") is one answer: its second code must not act as a letter
# at the next wait (Up as H, Left as K, Down as P). One run per wait, each
# with a result that a leaked letter would change.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
start() {
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"; kpoint 0 0; kpoint 100 0; echo "key Enter"   # nodes 1 and 2
}
finish() {
  echo "key Esc"
  save_as "$1"
  echo "key Esc"
}
# The hinge question answered with Up: no hinge, and the bar chain goes on
# with the point typed next (a leaked H would end the chain at once).
{
  start
  echo "key 2"; value 10; value 100; echo "key Up"
  echo "key Q"                                   # node 2 (the cursor is on it)
  kpoint 100 200                                 # node 3, element 1: 2 -> 3
  echo "key Enter Enter"
  finish hinge
} > "$dir/hinge.txt"
# The refusal of a bar from node 2 to node 2 answered with Left: the chain
# goes on (a leaked K would ask for coordinates at the next point).
{
  start
  echo "key 2"; value 10; value 100; echo "key N"
  echo "key Q"; echo "key Q"                     # node 2 twice: refused
  echo "key Left"
  kpoint 100 200                                 # node 3, element 1: 2 -> 3
  echo "key Enter Enter"
  finish refusal
} > "$dir/refusal.txt"
# "Новая схема" answered with Down: nothing deleted, back in the scheme
# menu, where 1 is node input (a leaked P would leave the menu).
{
  start
  echo "key 9"; echo "key 5"; echo "key Down"
  echo "key 1"; kpoint 300 300; echo "key Enter"  # node 3
  finish delete
} > "$dir/delete.txt"

for wait in hinge refusal delete; do
  run_frameplan "$dir" $wait.txt
  [ -f "$dir/$wait.RMA" ] || fail "$wait: $wait.RMA was not written"
  t="$dir/$wait.t"
  rma_table "$dir/$wait.RMA" > "$t"
done
expect_row "$dir/hinge.t" C 0 0 3 1 0 1 1
expect_row "$dir/hinge.t" E 1 0 2 3 10 100
expect_row "$dir/refusal.t" C 0 0 3 1 0 1 1
expect_row "$dir/refusal.t" E 1 0 2 3 10 100
expect_row "$dir/refusal.t" N 3 0 100 200
expect_row "$dir/delete.t" C 0 0 3 0 0 1 1
expect_row "$dir/delete.t" N 3 0 300 300
