# Window resizes at random moments: 2 000 keys drawn with a fixed seed from
# the view keys, the digits, Enter and "[" (no Esc, so the main menu is never
# left) through the menus, prompts, picks and tables of the program with the
# largest scheme loaded, and after every ten keys a resize to a random size
# from 1 x 1 to 1400 x 1000. Each resize repaints in the middle of whatever
# waits at that moment. The run must read the whole flood (its last
# snapshot is written) and end normally within its time bound.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"

pool=(PageUp PageDown Left Right Up Down Ctrl+Left Ctrl+Right Ctrl+Up Ctrl+Down Shift+Up Shift+Left
      B R V Z G E X Tab @ '$' '!' , . '<' '>' ';' Ctrl+B Ctrl+R Ctrl+N Ctrl+D Ctrl+V
      0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 Enter Enter Enter '[' '[' '[')
state=20261218
next() { state=$(( (state * 1103515245 + 12345) % 2147483648 )); }

big_scheme big.RMA
{
  echo "key Space Space"
  echo "key 4 2 Enter"   # the big scheme, through the chooser
  echo "key Esc"
  for ((c = 0; c < 200; c++)); do
    line=key
    for ((k = 0; k < 10; k++)); do
      next
      line+=" ${pool[$(( (state >> 16) % ${#pool[@]} ))]}"
    done
    echo "$line"
    next
    w=$(( (state >> 8) % 1400 + 1 ))
    next
    h=$(( (state >> 8) % 1000 + 1 ))
    echo "size ${w}x${h}"
  done
  echo "snap end.png"
  for ((k = 0; k < 40; k++)); do echo "key Esc"; done
  echo "close yes"
  # Keys of the flood may have changed the scheme (a unit name typed in the
  # File menu): the question then offers saving, and 3 leaves without it.
  echo "key 3"
} > flood.txt
run_bounded 240 0 "$FRAMEPLAN" --script flood.txt 2> frameplan.err
[ -s end.png ] || fail "the flood was not read to its end: $(cat frameplan.err)"
echo ok
