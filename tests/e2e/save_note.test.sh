# A save says so: the title line of the menu shown after it names the file
# ("Записано: NAME.RMA") until the next key, which gives the menu's own
# title back.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
cd "$dir"
node() { echo "key 1 1"; kpoint 100 100; echo "key Enter Esc"; }
{ echo "key Enter Enter"; node; echo "key 4 1"; echo "text рама1"; echo "key Enter Enter"
  echo "snap saved.png"; echo "key R"; echo "idle"; echo "snap after.png"; echo "key Esc Esc"; } > saved.txt
{ echo "key Enter Enter"; node; echo "key 4"; echo "key R"; echo "idle"; echo "snap menu.png"; echo "key 3 0"; } > menu.txt
run_frameplan "$dir" saved.txt
run_frameplan "$dir" menu.txt
[ -f "рама1.RMA" ] || fail "рама1.RMA was not written"
compare_golden saved.png save_note.png
cmp -s after.png menu.png || fail "the note stays after the next key"
