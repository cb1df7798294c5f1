# A left click at the node or element query picks the nearest node or
# element, as Q or H at the same place do (the table of the same item); a
# blank still ends the query. The query's key help names what answers it.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
portal_rma portal.RMA

# query ITEM PICK...: the portal analysed, the query opened with ITEM
# (7 nodes, 8 elements), PICK lines, the table snapped, then out.
query() {
  local item=$1; shift
  echo "key Space"
  echo "key 2"; echo "idle"
  echo "key 3 $item"
  printf '%s\n' "$@"
  echo "idle"; echo "snap table.png"
  echo "key Esc Esc Esc Esc"
}
# Bar 3 runs down the right of the window (x 556), node 2 is at the top left.
for kind in key click; do
  if [ $kind = key ]; then
    query 8 "move 550 210" "key H" > e.txt
    query 7 "move 90 45" "key Q" > n.txt
  else
    query 8 "click 550 210" > e.txt
    query 7 "click 90 45" > n.txt
  fi
  expect_frameplan 0 e.txt portal.RMA
  mv table.png element_$kind.png
  expect_frameplan 0 n.txt portal.RMA
  mv table.png node_$kind.png
done
cmp -s element_key.png element_click.png || fail "a click at the element query is not the element H picks"
cmp -s node_key.png node_click.png || fail "a click at the node query is not the node Q picks"
compare_golden element_click.png results_query_element_table.png

# The element query's help before a pick; a blank ends the query.
{
  echo "key Space"; echo "key 2"; echo "idle"
  echo "key 3 8"; echo "idle"; echo "snap asked.png"
  echo "key Space"; echo "idle"; echo "snap ended.png"
  echo "key Esc Esc"
} > blank.txt
expect_frameplan 0 blank.txt portal.RMA
compare_golden asked.png results_query_element_help.png
{
  echo "key Space"; echo "key 2"; echo "idle"
  echo "key 3"; echo "idle"; echo "snap menu.png"
  echo "key Esc Esc"
} > menu.txt
expect_frameplan 0 menu.txt portal.RMA
cmp -s ended.png menu.png || fail "a blank at the element query did not end it"
