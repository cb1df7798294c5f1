# Ctrl-D in the main menu says that the last object is already deleted, waits
# for one key and changes nothing: the menu goes on and Esc ends the program.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir

{
  moves 12
  echo "key Space"
  echo "key Space"
  echo "key 0"
  echo "key Ctrl+D"
  echo "snap ctrl_d.png"
  echo "key Space"
  echo "snap after.png"
  echo "key Esc"
} > ctrld.txt
expect_frameplan 0 ctrld.txt
compare_golden ctrl_d.png app_ctrl_d.png
compare_golden after.png app_main_menu.png
