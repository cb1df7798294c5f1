# The close request is answered at the program's own prompt, drawn in the
# window with the stroke font like every other question: "Закончить работу?"
# with 1 "Да" and 2 "Нет". N (or 2, Esc) goes on where the program was, with
# the picture and menu as before; keys that are no answer are passed over;
# Y (or 1, Enter) ends the program with 0. With a scheme changed since it
# was saved the question is another one (see leave_unsaved.test.sh).
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "snap before.png"
  echo "key Right"                 # a view key: the picture moves
  echo "close"
  echo "snap prompt.png"
  echo "key N"
  echo "snap after.png"            # the scheme menu again
  echo "key 1"; kpoint 100 100; echo "key Enter"   # and it still works
  echo "close"; echo "key 2"
  # The node is not saved: the question offers the save, and Y or Enter,
  # the plain prompt's yes, is no answer to it; 3 leaves without saving.
  echo "close"; echo "snap asked.png"; echo "key Up x Y Enter"; echo "snap waiting.png"; echo "key 3"
  echo "key Esc"                   # never read: the program has ended
} > "$dir/script.txt"

(cd "$dir" && "$FRAMEPLAN" --script script.txt > out.txt 2> err.txt) || fail "frameplan ended with $? ($(cat "$dir/err.txt"))"
compare_golden "$dir/prompt.png" daily_close_prompt.png
compare_golden "$dir/after.png" daily_close_after.png
cmp -s "$dir/asked.png" "$dir/waiting.png" || fail "a key that is no answer changed the prompt"

# "close yes" in a script is the request answered with Y at once.
printf 'key Enter Enter\nclose yes\nkey Esc\n' > "$dir/yes.txt"
(cd "$dir" && "$FRAMEPLAN" --script yes.txt > /dev/null 2>&1) || fail "close yes did not end with 0"
