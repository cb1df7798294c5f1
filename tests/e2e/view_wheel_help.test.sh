# The mouse wheel zooms about the cursor: at a point prompt the point under
# the crosshair stays under it (a move back to the same pixel moves nothing,
# so the node made there is the one made without zooming); in a menu the
# point under the pointer stays put. F1 shows the key help anywhere and the
# next key gives back the window as it was.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/input_check.sh"
input_workdir
cd "$dir"

# A node at the pixel (300, 200), without and with zooming on the way.
for run in plain zoomed; do
  {
    echo "key Enter Enter"
    echo "key 1 1"
    echo "move 300 200"
    if [ $run = zoomed ]; then
      echo "wheel 1"; echo "move 300 200"; echo "snap in.png"
      echo "wheel -3"; echo "move 300 200"
    fi
    echo "key Space"
    echo "key Enter Esc"
    save_as "$run"
    echo "key Esc"
  } > $run.txt
  run_frameplan "$dir" $run.txt
done
cmp -s plain.RMA zoomed.RMA || fail "zooming moved the point under the cursor: $(diff plain.RMA zoomed.RMA | tr -d '\r')"
t=$dir/t.txt
rma_table zoomed.RMA > "$t"
expect_row "$t" C 0 0 1 0 0 1 1

# In the main menu, about the pointer (here over node 3 of the portal, at
# the top right); F1 there and at a point prompt.
portal_rma portal.RMA
{
  echo "key Space"
  echo "idle"
  echo "snap before.png"
  echo "key F1"
  echo "snap help_menu.png"
  echo "key Space"
  echo "idle"; echo "snap after_help.png"
  echo "key 1 1"
  echo "idle"; echo "snap prompt.png"
  echo "key F1"
  echo "snap help_prompt.png"
  echo "key Space"
  echo "idle"; echo "snap after_prompt_help.png"
  echo "key Esc Esc"
  echo "move 556 37"
  echo "wheel 2"
  echo "idle"; echo "snap wheel_menu.png"
  echo "key Esc"
} > menu.txt
# (app_lib's portal; the program started on it, as from the command line)
"$FRAMEPLAN" --script menu.txt portal.RMA > /dev/null 2> menu.err || fail "the run on portal.RMA failed: $(cat menu.err)"

cmp -s before.png after_help.png || fail "the main menu is not back as it was after the help"
cmp -s prompt.png after_prompt_help.png || fail "the point prompt is not back as it was after the help"
cmp -s before.png help_menu.png && fail "F1 in the main menu showed nothing"
compare_golden help_prompt.png view_wheel_help_prompt.png
compare_golden wheel_menu.png view_wheel_menu.png
