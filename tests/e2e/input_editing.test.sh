# Scheme editing driven with keys: move one node onto a typed point, move a
# node twice by one vector, a cancelled rotation, a quarter turn about the
# origin, a turn about a centre lying on a node, a copy by a vector, "Новая
# схема" answered N (nothing changes) and then Y (nothing of the old scheme,
# not even its loads, comes back with the new nodes). Expected coordinates
# worked out by hand below.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 1"                                       # node input
  for x in 100 200 300 400 500 600 700; do kpoint $x 100; done
  echo "snap typed.png"                              # each node shown as it was typed
  echo "key Enter"
  echo "key 8"; echo "key 1"; value 0; value -5; value 0
  repeat 5 Left; echo "key Q"; echo "key Enter"      # PY -5 on node 2
  echo "key Esc"
  echo "key 9"
  # Move node 7 to (750, 150).
  echo "key 1"; repeat 5 Right; echo "key Q"; kpoint 750 150; echo "key Enter"
  # Vector (0,0) -> (10,-20) applied twice to node 1: (120, 60).
  echo "key 2"; kpoint 0 0; kpoint 10 -20; echo "key Q"; echo "key Q"; echo "key Enter"
  # A cancelled angle ends the rotation before any node is asked for.
  echo "key 3"; kpoint 0 0; echo "key Esc"
  # 90 degrees about the origin: node 1 (120, 60) -> (-60, 120).
  echo "key 3"; kpoint 0 0; value 90; echo "key Q"; echo "key Enter"
  # 45 degrees about (300, 100), which is node 3: it stays.
  echo "key 3"; kpoint 300 100; value 45; echo "key Q"; echo "key Enter"
  # Copy node 3 by (0, 500): node 8 at (300, 600).
  # (The end point typed with G, Z given too: Z is ignored.)
  echo "key 4"; kpoint 300 100; gpoint 300 600 40; echo "key Q"; echo "key Enter"
  # New scheme? N: nothing changes, back to the scheme menu.
  echo "key 5"; echo "snap question.png"; echo "key N"
  echo "key Esc"
  save_as "edit1"
  # New scheme? Y; then two new nodes.
  echo "key 1"; echo "key 9"; echo "key 5"; echo "key Y"
  echo "key 1"; kpoint 5 5; kpoint 6 6; echo "key Enter"
  echo "key Esc"
  # The name offered is edit1: five Backspaces first.
  echo "key 4"; echo "key 1"; repeat 5 Backspace; echo "text edit2"
  echo "key Enter"; echo "key Enter"; echo "key Esc"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
for f in edit1 edit2; do [ -f "$dir/$f.RMA" ] || fail "$f.RMA was not written"; done
# The seven typed nodes are on the screen at once; after the editing every
# moved, turned and copied node is drawn at its new place while the old
# marks stay until the next redraw (the question of "Новая схема" below).
compare_golden "$dir/typed.png" input_editing_typed.png
compare_golden "$dir/question.png" input_editing_question.png
rma_table "$dir/edit1.RMA" > "$dir/t1.txt"
rma_table "$dir/edit2.RMA" > "$dir/t2.txt"

expect_row "$dir/t1.txt" C 0 0 8 0 0 1 1
#                              x    y   px  py  mz
expect_row "$dir/t1.txt" N 1 1e-3 -60 120 0 0 0
expect_row "$dir/t1.txt" N 2 1e-3 200 100 0 -5 0
expect_row "$dir/t1.txt" N 3 1e-3 300 100 0 0 0
expect_row "$dir/t1.txt" N 4 1e-3 400 100
expect_row "$dir/t1.txt" N 5 1e-3 500 100
expect_row "$dir/t1.txt" N 6 1e-3 600 100
expect_row "$dir/t1.txt" N 7 1e-3 750 150
expect_row "$dir/t1.txt" N 8 1e-3 300 600 0 0 0

expect_row "$dir/t2.txt" C 0 0 2 0 0 1 1
expect_row "$dir/t2.txt" N 1 1e-3 5 5 0 0 0
expect_row "$dir/t2.txt" N 2 1e-3 6 6 0 0 0
