# Ctrl-U takes the last completed edit back and Ctrl-Y does it again, in
# the main menu and in the menus below the scheme menu. A portal built
# from keys in three edits (bars, supports, a nodal load) is saved as A;
# one Ctrl-U gives B, without the load; one Ctrl-Y gives C, which is A to
# the byte. Three more Ctrl-U in the scheme menu leave the empty scheme
# of the start (the same file as one saved before any edit), a fourth
# finds nothing; three Ctrl-Y in the editing menu give A again.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
# The save under NAME: the name offered (the last one) erased first.
save_named() { echo "key 4 1"; repeat 8 Backspace; printf 'text %s\nkey Enter\nkey Enter\nkey Esc\n' "$1"; }
{
  echo "key Enter Enter"
  save_named empty
  echo "key 1"
  echo "key 4"; value 30; value 30
  kpoint 0 0; kpoint 0 400; kpoint 600 400; kpoint 600 0; echo "key Enter Enter"
  # Supports: the cursor is at (600, 0); a pin there, a fixed foot at (0, 0).
  echo "key 7"
  echo "key Q"; value 1; echo "key Q"; value 2
  repeat 6 Left
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  # The wind load at node 2, (0, 400).
  echo "key 8 1"; value 100; value 0; value 0
  repeat 4 Up; echo "key Q"; echo "key Enter Esc"
  echo "key Esc"
  save_named A
  echo "key Ctrl+U"
  echo "idle"                        # the redraw polls the keyboard
  echo "snap undone.png"
  save_named B
  echo "key Ctrl+Y"
  echo "idle"
  echo "snap redone.png"
  save_named C
  echo "key 1"
  echo "key Ctrl+U Ctrl+U Ctrl+U"
  echo "key Ctrl+U"
  echo "idle"
  echo "snap nothing.png"
  echo "key Esc"
  save_named D
  echo "key 1 9"
  echo "key Ctrl+Y Ctrl+Y Ctrl+Y"
  echo "key Esc Esc"
  save_named F
  echo "key 4 3 0"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
cd "$dir"
for f in empty A B C D F; do [ -f "$f.RMA" ] || fail "$f.RMA was not written"; done
rma_table A.RMA > a.txt
rma_table B.RMA > b.txt
expect_row a.txt C 0 0 4 3 5 1 1
expect_row a.txt N 2 1e-3 0 400 100 0 0
expect_row b.txt C 0 0 4 3 5 1 1
expect_row b.txt N 2 1e-3 0 400 0 0 0
cmp -s A.RMA B.RMA && fail "one Ctrl-U changed nothing"
cmp -s A.RMA C.RMA || fail "Ctrl-Y after Ctrl-U is not the scheme before"
cmp -s empty.RMA D.RMA || fail "undoing every edit does not give the empty scheme of the start"
cmp -s A.RMA F.RMA || fail "redoing every edit in the editing menu does not give the scheme again"
compare_golden undone.png undo_main_menu.png
compare_golden nothing.png undo_nothing.png
cmp -s undone.png redone.png && fail "the picture after Ctrl-Y is that after Ctrl-U"

# A file loaded over the scheme is one step too: a node typed, the portal
# loaded over it (the only file there), Ctrl-U gives the node back, Ctrl-Y
# the portal.
mkdir load
cp A.RMA load/
node() { echo "key 1 1"; kpoint 100 100; echo "key Enter Esc"; }
{ echo "key Enter Enter"; node; save_named N; echo "key 4 3 0"; } > load/node.txt
{ echo "key Enter Enter"; node; echo "key 4 2 Enter"; echo "key Esc"; echo "key Ctrl+U"; save_named U
  echo "key Ctrl+Y"; save_named Y; echo "key 4 3 0"; } > load/script.txt
run_frameplan load script.txt
mkdir ref && run_frameplan ref ../load/node.txt
cmp -s load/U.RMA ref/N.RMA || fail "Ctrl-U after a load does not give the scheme before it"
cmp -s load/Y.RMA A.RMA || fail "Ctrl-Y after that does not give the loaded scheme"
