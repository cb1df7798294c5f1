#!/usr/bin/env bash
# The console dialogue of houseview without any display: the help text, the
# listing of *.TBB entries in any letter case six to a line, the prompt; then
# a clear message that there is no display to open the window on.
source "$SRC/tests/e2e/lib.sh"
T=$(mktemp -d "${TMPDIR:-/tmp}/houseview-e2e.XXXXXX")
trap 'rm -rf "$T"' EXIT
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

mkdir -p "$T/seven/Сарай.tbb" "$T/empty"
for f in a.TBB b.tbb C.Tbb .d.TBB e.TBB f.TBB notes.txt g.TBBX; do : > "$T/seven/$f"; done

run_dialogue() {  # run_dialogue DIR INPUT: stdout to DIR.out, stderr to DIR.err, exit code in rc
  set +e
  (cd "$1" && printf '%s' "$2" | "$HOUSEVIEW" > "$1.out" 2> "$1.err")
  rc=$?
  set -e
}

run_dialogue "$T/seven" $'a\n'
[ "$rc" -eq 3 ] || fail "without a display houseview ended with $rc: $(cat "$T/seven.err")"
grep -q 'нет дисплея' "$T/seven.err" || fail "no word about the missing display: $(cat "$T/seven.err")"
sed '16s/[0-9][0-9]*/N/' "$T/seven.out" > "$T/seven.txt"
compare_golden "$T/seven.txt" houseview_dialogue_seven.txt

run_dialogue "$T/empty" $'house\n'
[ "$rc" -eq 3 ] || fail "empty directory: exit $rc"
[ "$(tail -n 3 "$T/empty.out")" = "$(printf ' Файлы *.tbb :\n\n Файлов 0   Ввод из файла (.tbb) : ')" ] ||
  fail "empty listing: $(tail -n 3 "$T/empty.out" | cat -A)"

# no answer at all: the input ended
run_dialogue "$T/empty" ''
[ "$rc" -eq 2 ] || fail "no answer: exit $rc"
grep -q 'не введено' "$T/empty.err" || fail "no answer: $(cat "$T/empty.err")"
echo "houseview dialogue: ok"
