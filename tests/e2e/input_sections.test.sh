# The bar items of the scheme menu, driven with keys on seven typed nodes
# (100, 100) ... (700, 100): the hinge only on the first bar of a chain, the
# tube, box and solid formulas, a box of area 0 and a cancelled beam that
# create nothing, the remembered section values, and a bar from a node to
# itself refused; the section is shown under the node prompts. Expected sections by
# hand: tube 20/10: A = pi (400 - 100) / 4 = 235.62, I = pi (160000 -
# 10000) / 64 = 7363.11; box 10, 5, 1, 1: A 30, I = 2 * 1000 / 12 + 2 * 5 *
# 25 = 416.67; solid 20 x 10: A 200, I = 10 * 20^3 / 12 = 6666.67.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"              # the keys after the banner and the help screen
  echo "key 1"
  echo "key 1"
  for x in 100 200 300 400 500 600 700; do kpoint $x 100; done
  echo "key Enter"
  # Hinged chain 3 -> 5 -> 7 (typed 'y'): elements (-3, 5) and (5, 7).
  echo "key 2"; value 5; value 7; echo "snap hinge.png"; echo "key y"
  repeat 4 Left; echo "key Q"; repeat 2 Right; echo "key Q"; echo "snap chain.png"; repeat 2 Right; echo "key Q"
  echo "key Enter"; echo "key Enter"
  # Tube 7 -> 1.
  echo "key 3"; value 20; value 10; echo "snap tube.png"
  echo "key Q"; repeat 6 Left; echo "key Q"; echo "key Enter"; echo "key Enter"
  # A box of area 0 goes straight back to the scheme menu.
  echo "key 6"; value 0; value 0; value 0; value 0
  # Box 1 -> 2.
  echo "key 6"; value 10; value 5; value 1; value 1
  echo "key Q"; echo "key Right"; echo "key Q"; echo "key Enter"; echo "key Enter"
  # A beam cancelled at its second value creates nothing.
  echo "key 5"; value 10; echo "key Esc"
  # Solid 2 -> 3, then again with the remembered values (empty inputs) 3 -> 4.
  echo "key 4"; value 20; value 10
  echo "key Q"; echo "key Right"; echo "key Q"; echo "key Enter"; echo "key Enter"
  echo "key 4"; echo "key Enter"; echo "key Enter"
  echo "key Q"; echo "key Right"; echo "key Q"; echo "key Enter"; echo "key Enter"
  # A bar from node 4 to itself is refused (a key ends the message) and the
  # chain goes on to node 5: element (4, 5) with the remembered 5 and 7.
  echo "key 2"; echo "key Enter"; echo "key Enter"; echo "key N"
  echo "key Q"; echo "key Q"; echo "key Enter"
  echo "snap refused.png"             # the prompt for node 2 is shown again
  echo "key Right"; echo "key Q"; echo "key Enter"; echo "key Enter"
  echo "key Esc"
  save_as "bars"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/bars.RMA" ] || fail "bars.RMA was not written"
# The hinge question on its three status lines.
compare_golden "$dir/hinge.png" input_sections_hinge.png
# The chain goes on: its key help and the section under the prompt.
compare_golden "$dir/chain.png" input_sections_chain.png
# The tube's computed section under the prompt for its first node.
compare_golden "$dir/tube.png" input_sections_tube.png
# After the refused bar the status lines ask for node 2 again.
compare_golden "$dir/refused.png" input_sections_refused.png
t="$dir/t.txt"
rma_table "$dir/bars.RMA" > "$t"
expect_row "$t" C 0 0 7 7 0 1 1
#                      start end  area    inertia
expect_row "$t" E 1 0.011 -3 5 5 7
expect_row "$t" E 2 0.011 5 7 5 7
expect_row "$t" E 3 0.011 7 1 235.62 7363.11
expect_row "$t" E 4 0.011 1 2 30 416.67
expect_row "$t" E 5 0.011 2 3 200 6666.67
expect_row "$t" E 6 0.011 3 4 200 6666.67
expect_row "$t" E 7 0.011 4 5 5 7
