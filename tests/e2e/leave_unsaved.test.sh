# Every way out with and without unsaved work. With the scheme as it was
# started (or loaded) Esc in the main menu, three Esc from the support
# query and the window's close prompt behave as they always did: the
# program ends at once (close: after its "Закончить работу?"). With a
# changed scheme each of them asks first: save (the save dialogue, then
# the end), leave without saving, or stay.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
cd "$dir"

# One node typed at (100, 100), back in the main menu.
node() { echo "key 1 1"; kpoint 100 100; echo "key Enter Esc"; }
# The File menu's save of the scheme as NAME.
save_as() { printf 'key 4 1\ntext %s\nkey Enter\nkey Enter\nkey Esc\n' "$1"; }
# The answer 1 to a question: the save dialogue as NAME.
answer_save() { printf 'key 1\ntext %s\nkey Enter\nkey Enter\n' "$1"; }

# The reference: the same node saved from the File menu, and left by its
# exit question.
{ echo "key Enter Enter"; node; save_as ref; echo "key 4 3 0"; } > ref.txt
"$FRAMEPLAN" --script ref.txt 2> err.txt || fail "the reference run ended with $? ($(cat err.txt))"
[ -f ref.RMA ] || fail "no reference file"

# name | the keys after the start screens | exit code | the file that must
# be written (its content the reference's), or - for none.
cases=(
  "esc-unchanged|key Esc|0|-"
  "support-esc-unchanged|key 1 7 Esc Esc Esc|0|-"
  "close-unchanged|close yes|0|-"
  "esc-leave|$(node)
key Esc
snap esc_question.png
key 0|0|-"
  "esc-stay|$(node)
key Esc
key Esc
snap esc_stayed.png
$(save_as stayed)
key 4 3 0|0|stayed.RMA"
  "esc-save|$(node)
key Esc
$(answer_save saved)|0|saved.RMA"
  "support-esc-leave|$(node)
key 1 7 Esc Esc Esc
key 0|0|-"
  "support-esc-stay|$(node)
key 1 7 Esc Esc Esc
key x
$(save_as stayed)
key 4 3 0|0|stayed.RMA"
  "close-leave|$(node)
close
snap close_question.png
key Y Enter 3|0|-"
  "close-stay|$(node)
close no
$(save_as stayed)
close yes|0|stayed.RMA"
  "close-save|$(node)
key 1
close
$(answer_save saved)|0|saved.RMA"
  "saved-then-esc|$(node)
$(save_as first)
key Esc|0|first.RMA"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name keys code file <<< "${c//$'\n'/$'\x1f'}"
  keys=${keys//$'\x1f'/$'\n'}
  mkdir "$name"
  printf 'key Enter Enter\n%s\n' "$keys" > "$name/script.txt"
  set +e
  (cd "$name" && "$FRAMEPLAN" --script script.txt > /dev/null 2> err.txt)
  got=$?
  set -e
  [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code ($(cat "$name/err.txt"))"
  written=$(cd "$name" && ls -- *.RMA 2> /dev/null || true)
  if [ "$file" = - ]; then
    [ -z "$written" ] || fail "$name: a file was written: $written"
  else
    [ "$written" = "$file" ] || fail "$name: files written: '$written', expected $file"
    cmp -s "$name/$file" ref.RMA || fail "$name: $file is not the scheme saved from the File menu"
  fi
done

compare_golden esc-leave/esc_question.png leave_esc_question.png
compare_golden close-leave/close_question.png leave_close_question.png
# Staying gives the main menu back as it was.
{ echo "key Enter Enter"; node; echo "snap menu.png"; echo "key 4 3 0"; } > menu.txt
"$FRAMEPLAN" --script menu.txt 2> err.txt || fail "the menu run ended with $?"
cmp -s menu.png esc-stay/esc_stayed.png || fail "the main menu after staying is not the main menu"
