# The tables are never written beyond their capacities: the 101st node, the
# 101st element and the 17th support record are each refused with a message
# and a key wait, and everything entered before is kept. The key that ends
# each wait is Enter: were there no wait, that Enter would leave the menu
# and the rest of the script would not save the file checked below.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 1"                      # node input at the cursor, 101 times
  kpoint 250 300                    # node 1
  repeat 98 Space                   # nodes 2 .. 99 at the same point
  kpoint 350 300                    # node 100
  echo "key Space"                  # the 101st: refused
  echo "snap refused.png"           # taken at the refusal's key wait
  echo "key Enter"                  # ends the refusal's key wait
  echo "key 2"; value 1; value 1; echo "key N"
  echo "key Q"                      # node 100
  for i in $(seq 50); do            # elements 1 .. 100 between nodes 99 and 100
    echo "key Left Q Right Q"       # (node 99 is the later of the equal 1 .. 99)
  done
  echo "key Left Q"                 # the 101st: refused, chain input ends
  echo "key Enter"
  # Supports at nodes 99 and 100 in every direction; a direction already
  # held is refused with a message and a key wait (the 17th record is
  # refused in script 3, whose nodes lie apart).
  echo "key 7"
  for d in 1 2 3; do echo "key Q"; value "$d"; done
  echo "key Right"
  for d in 1 2 3; do echo "key Q"; value "$d"; done
  echo "key Q"; value 1              # node 100 in X again: refused
  echo "key Enter"
  echo "key Esc"
  save_as "full"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/full.RMA" ] || fail "full.RMA was not written"
# The refusal on the status line: "Узлов уже 100 - больше нельзя, узел не
# добавлен" over "Нажмите любую клавишу", the hundred nodes on one point.
compare_golden "$dir/refused.png" input_capacity_refused.png
t="$dir/t.txt"
rma_table "$dir/full.RMA" > "$t"
expect_row "$t" C 0 0 100 100 6 1 1
expect_row "$t" N 1 1e-3 250 300
expect_row "$t" N 99 1e-3 250 300
expect_row "$t" N 100 1e-3 350 300
[ "$(grep -c '^N ' "$t")" -eq 100 ] || fail "node table does not hold 100 rows"
expect_row "$t" E 1 0 100 99 1 1
expect_row "$t" E 2 0 99 100 1 1
expect_row "$t" E 100 0 99 100 1 1
expect_row "$t" S 1 0 99 1 0
expect_row "$t" S 6 0 100 3 0

# With the element table full, a new bar chain is refused before its first
# node is asked for: no stray start node is made. The key that ends the wait
# is Space: were the first node asked for instead, it would make node 3 and
# the rest of the script would not reach the save.
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"; kpoint 250 300; kpoint 350 300; echo "key Enter"
  echo "key 2"; value 1; value 1; echo "key N"
  echo "key Q"                      # node 2
  for i in $(seq 50); do echo "key Left Q Right Q"; done
  echo "key Left Q"                 # the 101st element: refused
  echo "key Enter"
  echo "key 2"; value 1; value 1; echo "key N"
  echo "key Space"                  # ends the refusal's key wait
  echo "key Esc"
  save_as "full2"
  echo "key Esc"
} > "$dir/script2.txt"

run_frameplan "$dir" script2.txt
[ -f "$dir/full2.RMA" ] || fail "full2.RMA was not written"
rma_table "$dir/full2.RMA" > "$dir/t2.txt"
expect_row "$dir/t2.txt" C 0 0 2 100 0 1 1

# The 17th support record: six nodes apart, sixteen records, the next one
# refused before its direction is asked; Enter ends the wait.
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 1"; for x in 0 100 200 300 400 500; do kpoint "$x" 0; done; echo "key Enter"
  echo "key 7"
  for n in 6 5 4 3 2; do
    for d in 1 2 3; do echo "key Q"; value "$d"; done
    echo "key Left"
  done
  echo "key Q"; value 1              # node 1: the 16th record
  echo "key Q"                      # the 17th: refused
  echo "key Enter"
  echo "key Esc"
  save_as "full3"
  echo "key Esc"
} > "$dir/script3.txt"

run_frameplan "$dir" script3.txt
[ -f "$dir/full3.RMA" ] || fail "full3.RMA was not written"
rma_table "$dir/full3.RMA" > "$dir/t3.txt"
expect_row "$dir/t3.txt" C 0 0 6 0 16 1 1
expect_row "$dir/t3.txt" S 1 0 6 1 0
expect_row "$dir/t3.txt" S 16 0 1 1 0
