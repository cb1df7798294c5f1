# Deleting in the editing menu (9 "Редактировать", 7 "Удалить"): a node
# with its bars, supports and loads, a bar, a support record and a load.
# The portal of undo_redo.test.sh is built from keys and one item deleted;
# the file saved then is the file of the same scheme built from keys
# without that item, byte for byte (the numbers as the tables give them
# after the deletion). A Ctrl-U after the deletion gives the portal back.
# Entering a support in a direction already held is refused.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
cd "$dir"

save_named() { echo "key 4 1"; repeat 8 Backspace; printf 'text %s\nkey Enter\nkey Enter\nkey Esc\n' "$1"; }
# The columns and beam as solid bars, in chains given as "x y x y ...;x y ...".
bars() {
  echo "key 4"; value 30; value 30
  local chain point
  IFS=';' read -ra chains <<< "$1"
  for chain in "${chains[@]}"; do
    set -- $chain
    while [ $# -gt 0 ]; do kpoint "$1" "$2"; shift 2; done
    echo "key Enter"
  done
  echo "key Enter"
}
# Supports at the node under the cursor (from (600, 0)): directions at
# node 4, then, six steps left, at node 1.
supports() {
  echo "key 7"
  local d
  for d in $1; do echo "key Q"; value "$d"; done
  repeat 6 Left
  for d in $2; do echo "key Q"; value "$d"; done
  echo "key Enter"
}
wind() { echo "key 8 1"; value 100; value 0; value 0; repeat 4 Up; echo "key Q"; echo "key Enter Esc"; }
portal() { bars "0 0 0 400 600 400 600 0"; supports "1 2" "1 2 3"; wind; }
# In the editing menu's delete menu, from the scheme menu, back in the main menu.
delete() { echo "key 9 7"; cat; echo "key Esc Esc Esc"; }

run() {  # NAME: the script on stdin, run in a directory of its own
  mkdir "$1"
  { echo "key Enter Enter"; cat; echo "key 4 3 0"; } > "$1/script.txt"
  run_frameplan "$1" script.txt
}

# The cursor is at node 2 (0, 400) after the wind load.
{ echo "key 1"; portal; echo "key Esc"; save_named A; } | run portal
{ echo "key 1"; portal; delete <<< "key 1
key Q
key Enter"; save_named B; echo "key Ctrl+U"; save_named U; } | run node
{ echo "key 1 1"; kpoint 0 0; echo "key Enter"; bars "600 400 600 0"; supports "1 2" "1 2 3"; echo "key Esc"; save_named B; } | run node.want
{ echo "key 1"; portal; delete <<< "key 2
$(repeat 3 Right)
key H
key Enter"; save_named B; echo "key Ctrl+U"; save_named U; } | run bar
{ echo "key 1"; bars "0 0 0 400;600 400 600 0"; supports "1 2" "1 2 3"; wind; echo "key Esc"; save_named B; } | run bar.want
{ echo "key 1"; portal; delete <<< "key 3
$(repeat 6 Right)
$(repeat 4 Down)
key Q
text 1
key Enter
key Enter"; save_named B; echo "key Ctrl+U"; save_named U; } | run support
{ echo "key 1"; bars "0 0 0 400 600 400 600 0"; supports "2" "1 2 3"; wind; echo "key Esc"; save_named B; } | run support.want
{ echo "key 1"; portal; delete <<< "key 4
key Q
key Enter"; save_named B; echo "key Ctrl+U"; save_named U; } | run load
{ echo "key 1"; bars "0 0 0 400 600 400 600 0"; supports "1 2" "1 2 3"; echo "key Esc"; save_named B; } | run load.want

for c in node bar support load; do
  cmp -s "$c/B.RMA" "$c.want/B.RMA" || fail "deleting the $c does not give the scheme without it: $(diff <(rma_table "$c/B.RMA") <(rma_table "$c.want/B.RMA") | head -20)"
  cmp -s "$c/B.RMA" portal/A.RMA && fail "deleting the $c changed nothing"
  cmp -s "$c/U.RMA" portal/A.RMA || fail "Ctrl-U after deleting the $c does not give the portal back"
done

# The fixed foot entered again in X: refused with a message, no record added.
{ echo "key 1"; portal; echo "key 7"; repeat 4 Down; echo "key Q"; value 1; echo "snap refused.png"; echo "key Space"; echo "key Esc"; save_named B; } | run again
cmp -s again/B.RMA portal/A.RMA || fail "a support entered again changed the scheme"
compare_golden again/refused.png delete_support_again.png
