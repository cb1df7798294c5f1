# A flood of 10 000 keys, drawn with a fixed seed from the view keys, the
# digits, Enter, "[" and Esc, through the menus of the program with the
# largest scheme loaded. Esc in the main menu ends the program at once, so
# the flood is given in runs: a snapshot after every 250 keys shows how far
# a run came, and the next run starts after the last one reached (the rest
# of the 250 keys in which a run ended is passed over). Every run ends
# normally (at the latest through the close request at its end) within its
# time bound, and most of the flood is read.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"

total=10000
chunk=250
pool=(PageUp PageDown Left Right Up Down Ctrl+Left Ctrl+Right Ctrl+Up Ctrl+Down Shift+Up Shift+Left
      B R V Z G E X Tab @ '$' '!' , . '<' '>' ';' Ctrl+B Ctrl+R Ctrl+N Ctrl+D Ctrl+V
      0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 Enter Enter Enter '[' '[' Esc)
state=20261218
keys=()
for ((i = 0; i < total; i++)); do
  state=$(( (state * 1103515245 + 12345) % 2147483648 ))
  keys+=("${pool[$(( (state >> 16) % ${#pool[@]} ))]}")
done

mkdir work
big_scheme work/big.RMA
cd work
start=0 runs=0 skipped=0
while ((start < total)); do
  runs=$((runs + 1))
  rm -f mark_*.png
  {
    echo "key Space Space"
    echo "key 4 2 Enter"       # the big scheme, through the chooser
    echo "key Esc"
    for ((c = start; c < total; c += chunk)); do
      line=key
      for ((k = c; k < c + chunk && k < total; k++)); do
        line+=" ${keys[$k]}"
        if (( (k - c) % 25 == 24 )); then echo "$line"; line=key; fi
      done
      [ "$line" = key ] || echo "$line"
      echo "snap mark_$((c + chunk)).png"
    done
    for ((k = 0; k < 40; k++)); do echo "key Esc"; done
    echo "close yes"
  } > flood.txt
  run_bounded 240 0 "$FRAMEPLAN" --script flood.txt 2>frameplan.err
  reached=$start
  for f in mark_*.png; do
    [ -e "$f" ] || continue
    n=${f#mark_}; n=${n%.png}
    ((n > reached)) && reached=$n
  done
  # The run read the keys up to its last snapshot and ended in the chunk
  # after it (or at the close request when every snapshot was reached).
  if ((reached < total)); then
    skipped=$((skipped + 1))
    start=$((reached + chunk))
  else
    start=$total
  fi
  ((runs <= 400)) || fail "more than 400 runs"
done
echo "flood of $total keys in $runs runs, $skipped chunks of $chunk keys cut short"
# A flood that mostly ends the program at once would prove little.
((skipped * chunk * 2 <= total)) || fail "half of the flood was never read"
echo ok
