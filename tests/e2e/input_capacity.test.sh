# The tables are never written beyond their capacities: the 10001st node,
# the 20001st element and the 10001st support record are each refused with
# a message naming the limit and a key wait, and everything entered before
# is kept. Each part opens a scheme one short of the limit and enters the
# last entries by keys. The key that ends each wait is Enter: were there no
# wait, that Enter would leave the menu and the rest of the script would not
# save the file checked below.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir

# near_full FILE NODES ELEMENTS SUPPORTS: a scheme of NODES nodes (node k at
# x = k mod 2 · 100 + 250 for k below NODES, y = 300), ELEMENTS bars from
# node 1 to node 2 and SUPPORTS records (every direction of the nodes from 1
# on), one load case, one material.
near_full() {
  awk -v nodes="$2" -v elements="$3" -v supports="$4" 'BEGIN {
    print " Почти полная схема"
    print " Узлов Элементов Опор Р.сл.  Материалов"
    printf "%6d%6d%6d%6d%6d\n", nodes, elements, supports, 1, 1
    print " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
    for (k = 1; k <= nodes; k++)
      printf "%5d%7.1f%7.1f%9.1f%9.1f%9.1f%9.4f%9.4f%9.5f\n", k, 250 + (k % 2) * 100, 300, 0, 0, 0, 0, 0, 0
    print " Элемент     Узлы        F          J         N         Q         M   Материал"
    for (e = 1; e <= elements; e++)
      printf "%6d%6d%6d%10.2f%10.2f%10.2f%10.2f%10.2f%6d\n", e, 1, 2, 1, 1, 0, 0, 0, 1
    print " Опора  Узел  Направление  Смещение  Реакция "
    for (s = 1; s <= supports; s++)
      printf "%6d%6d%6d%12.2f%12.2f\n", s, int((s - 1) / 3) + 1, (s - 1) % 3 + 1, 0, 0
    print " Материал  Модуль упругости "
    printf "%6d%12.2f\n", 1, 72000
    print "==============================================="
  }' | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$1"
}
open_first() { printf 'key 4\nkey 2\nkey Enter\nkey Esc\n'; }
# The save offers the name of the file opened (near): the name typed is added to it.

# Nodes: 9999 in the file, the 10000th entered, the 10001st refused.
mkdir "$dir/nodes"
near_full "$dir/nodes/near.RMA" 9999 0 0
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  open_first
  echo "key 1"
  echo "key 1"                      # node input at the cursor
  kpoint 450 300                    # node 10000
  echo "key Space"                  # the 10001st: refused
  echo "snap refused.png"           # taken at the refusal's key wait
  echo "key Enter"                  # ends the refusal's key wait
  echo "key Esc"
  save_as "full"
  echo "key Esc"
} > "$dir/nodes/script.txt"
run_frameplan "$dir/nodes" script.txt
[ -f "$dir/nodes/nearfull.RMA" ] || fail "nearfull.RMA was not written"
# The refusal on the status line: "Узлов уже 10000 - больше нельзя, узел не
# добавлен" over "Нажмите любую клавишу".
compare_golden "$dir/nodes/refused.png" input_capacity_refused.png
t="$dir/t.txt"
rma_table "$dir/nodes/nearfull.RMA" > "$t"
expect_row "$t" C 0 0 10000 0 0 1 1
expect_row "$t" N 1 1e-3 350 300
expect_row "$t" N 9999 1e-3 350 300
expect_row "$t" N 10000 1e-3 450 300
[ "$(grep -c '^N ' "$t")" -eq 10000 ] || fail "node table does not hold 10000 rows"

# Elements: 19999 in the file, the 20000th entered as a chain from node 2 to
# node 1, the 20001st refused and the chain input ended.
mkdir "$dir/elements"
near_full "$dir/elements/near.RMA" 2 19999 0
{
  echo "key Enter Enter"
  open_first
  echo "key 1"
  echo "key 2"; value 1; value 1; echo "key N"
  echo "key Q"                      # node 2, the nearer to the cursor at 0, 0
  echo "key Right Q"                # node 1: element 20000
  echo "key Left Q"                 # the 20001st: refused, chain input ends
  echo "key Enter"
  echo "key Esc"
  save_as "full"
  echo "key Esc"
} > "$dir/elements/script.txt"
run_frameplan "$dir/elements" script.txt
[ -f "$dir/elements/nearfull.RMA" ] || fail "elements/nearfull.RMA was not written"
rma_table "$dir/elements/nearfull.RMA" > "$t"
expect_row "$t" C 0 0 2 20000 0 1 1
expect_row "$t" E 19999 0 1 2 1 1
expect_row "$t" E 20000 0 2 1 1 1
[ "$(grep -c '^E ' "$t")" -eq 20000 ] || fail "element table does not hold 20000 rows"

# With the element table full, a new bar chain is refused before its first
# node is asked for: no stray start node is made. The key that ends the wait
# is Space: were the first node asked for instead, it would make node 3 and
# the rest of the script would not reach the save.
mkdir "$dir/full2"
near_full "$dir/full2/near.RMA" 2 20000 0
{
  echo "key Enter Enter"
  open_first
  echo "key 1"
  echo "key 2"; value 1; value 1; echo "key N"
  echo "key Space"                  # ends the refusal's key wait
  echo "key Esc"
  save_as "full2"
  echo "key Esc"
} > "$dir/full2/script.txt"
run_frameplan "$dir/full2" script.txt
[ -f "$dir/full2/nearfull2.RMA" ] || fail "nearfull2.RMA was not written"
rma_table "$dir/full2/nearfull2.RMA" > "$dir/t2.txt"
expect_row "$dir/t2.txt" C 0 0 2 20000 0 1 1

# Supports: 9999 records in the file (every direction of nodes 1 .. 3333),
# the 10000th at node 3334 in X, the 10001st refused before its direction
# is asked; Enter ends the wait.
mkdir "$dir/supports"
# (Node 3334 is the last of the nodes at x = 250, the nearest to the cursor
# at 0, 0: the one Q takes.)
near_full "$dir/supports/near.RMA" 3334 0 9999
{
  echo "key Enter Enter"
  open_first
  echo "key 1"
  echo "key 7"
  echo "key Q"; value 1              # the 10000th record
  echo "key Q"                      # the 10001st: refused
  echo "key Enter"
  echo "key Esc"
  save_as "full3"
  echo "key Esc"
} > "$dir/supports/script.txt"
run_frameplan "$dir/supports" script.txt
[ -f "$dir/supports/nearfull3.RMA" ] || fail "nearfull3.RMA was not written"
rma_table "$dir/supports/nearfull3.RMA" > "$dir/t3.txt"
expect_row "$dir/t3.txt" C 0 0 3334 0 10000 1 1
expect_row "$dir/t3.txt" S 9999 0 3333 3 0
expect_row "$dir/t3.txt" S 10000 0 3334 1 0
[ "$(grep -c '^S ' "$dir/t3.txt")" -eq 10000 ] || fail "support table does not hold 10000 rows"
