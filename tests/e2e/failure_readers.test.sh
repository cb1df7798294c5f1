# Readers with bounds: houseview's dialogue reads its answer to 64 KiB and no
# further, a script takes memory by its size, not by its count of
# commands, and a line of 64 KiB or more is refused with LF and with CR LF
# alike.
source "$SRC/tests/e2e/lib.sh"
W=$(e2e_tmpdir)
# (no window for an answer that is taken: the program ends at once)
unset DISPLAY WAYLAND_DISPLAY
cd "$W"
# The address sanitizer's shadow memory alone is more than the bound.
asan=0
# (grep reads all of nm's output: with pipefail an early exit would fail the pipe)
nm -C "$FRAMEPLAN" 2>/dev/null | grep __asan_init > /dev/null && asan=1

# peak KB PROGRAM...: runs with /usr/bin/time, stdin from $IN; sets CODE, KB, ERR.
peak() {
  set +e
  /usr/bin/time -f %M -o mem.txt "$@" < "$IN" > /dev/null 2> err.txt
  CODE=$?
  set -e
  KB=$(tail -n 1 mem.txt)
  ERR=$(head -c 2000 err.txt)
}

# -------------------------------------------------------- peak memory
# A 256 MB answer line (streamed, never stored) and a 16 MiB script of
# `idle` lines, each under 64 MB.
mkfifo line.fifo
head -c 268435456 /dev/zero | tr '\0' a > line.fifo &
IN=line.fifo peak "$HOUSEVIEW"
wait || true
[ $CODE -eq 2 ] || fail "256 MB answer: exit code $CODE: $ERR"
grep -q "64 KiB" err.txt || fail "256 MB answer: no reason given: $ERR"
((KB < 65536 || asan)) || fail "256 MB answer: $KB KB"
echo "houseview, 256 MB answer: $KB KB"

head -c 16777215 < <(yes idle) > idle.txt
IN=/dev/null peak "$FRAMEPLAN" --script idle.txt
[ $CODE -eq 3 ] || fail "16 MiB of idle: exit code $CODE: $ERR"
((KB < 65536 || asan)) || fail "16 MiB of idle: $KB KB"
echo "frameplan, 16 MiB script of idle lines: $KB KB"

# ---------------------------------------------------- one line limit
# bytes of the line without its line end|LF or CRLF|refused|exit code of frameplan --script
# (3: the script ran out, 4: refused)
cat > lines.txt <<'CASES'
65535|LF|no|3
65535|CRLF|no|3
65536|LF|yes|4
65536|CRLF|yes|4
CASES
while IFS='|' read -r bytes eol refused fp; do
  end=$'\n'
  [ $eol = CRLF ] && end=$'\r\n'
  printf '%s%s' "$(head -c "$bytes" /dev/zero | tr '\0' a)" "$end" > answer.txt
  # (an answer taken goes on to the window, which a test machine may not
  # have: any other exit code than the refusal's)
  IN=answer.txt peak "$HOUSEVIEW"
  if [ $refused = yes ]; then
    [ $CODE -eq 2 ] && grep -q "64 KiB" err.txt || fail "houseview, answer of $bytes bytes with $eol: exit code $CODE, not refused: $ERR"
  else
    [ $CODE -ne 2 ] && ! grep -q "64 KiB" err.txt || fail "houseview, answer of $bytes bytes with $eol refused: $ERR"
  fi
  # a comment line of that size in a script
  printf 'key a%s#%s%s' "$end" "$(head -c $((bytes - 1)) /dev/zero | tr '\0' ' ')" "$end" > script.txt
  IN=/dev/null peak "$FRAMEPLAN" --script script.txt
  [ $CODE -eq $fp ] || fail "script line of $bytes bytes with $eol: exit code $CODE, expected $fp: $ERR"
  [ $fp = 3 ] || grep -q "line 2: .*64 KiB" err.txt || fail "script line of $bytes bytes with $eol: no reason: $ERR"
done < lines.txt
echo ok
