# An arrow key at each of the three one-key waits of the scheme input (the
# hinge question, "Нажмите любую клавишу" after a refused bar, "Удалить
# схему (Y/N) ?") is one answer: its second code must not act as a letter
# at the next wait (Up as H, Left as K, Down as P).
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"; kpoint 0 0; kpoint 100 0; echo "key Enter"   # nodes 1 and 2
  # Hinge question answered with Up: no hinge, and the bar chain goes on
  # with the points typed next (a leaked H would end the chain at once).
  echo "key 2"; value 10; value 100; echo "key Up"
  echo "key Q"                                   # node 2 (the cursor is on it)
  echo "key Q"                                   # node 2 again: refused
  echo "key Left"                                # the refusal's key wait
  kpoint 100 200                                 # node 3, element 1: 2 -> 3
  echo "key Enter Enter"
  # "Новая схема" answered with Down: nothing deleted, back in the scheme
  # menu, where 1 is node input (a leaked P would leave the menu).
  echo "key 9"; echo "key 5"; echo "key Down"
  echo "key 1"; kpoint 300 300; echo "key Enter"  # node 4
  echo "key Esc"
  echo "key 4"; echo "key 1"; echo "text whole"; echo "key Enter"; echo "key Enter"; echo "key Esc"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/whole.RMA" ] || fail "whole.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/whole.RMA" > "$t"
expect_row "$t" C 0 0 4 1 0 1 1
expect_row "$t" E 1 0 2 3 10 100
expect_row "$t" N 3 0 100 200
expect_row "$t" N 4 0 300 300
