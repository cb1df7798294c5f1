# The file chooser on "*.RMA" in a directory with more files than fit in
# three rows: the narrow form scrolled down and a long name picked; the wide
# form with the first line of every file, scrolled, the list of directories,
# a change into a subdirectory and a file picked there. Upper- and lower-case
# extensions are both listed; NOTES.TXT is not.
source "$SRC/tests/e2e/lib.sh"

# The chooser shows the current directory, so the pictures need a fixed
# path; the lock keeps two runs of this test apart.
root=/tmp/kalvora-view-chooser.d
exec 9>/tmp/kalvora-view-chooser.lock
flock 9
rm -rf "$root"
mkdir -p "$root/SUB" "$root/old.dir"
out=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$root" "$out"' EXIT

# rma FILE TITLE: a scheme-like file whose first line is TITLE (CP866, CR LF).
rma() {
  printf '%s\n 0 0 0 0 0\n' "$2" | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$1"
}
for i in $(seq 1 24); do
  n=$(printf '%02d' "$i")
  rma "$root/BEAM$n.RMA" " Балка пролетом ${i}00"
done
rma "$root/portal.rma" " Портальная рама"
rma "$root/Frame.Rma" " Рама с заголовком длиннее тридцати четырех букв"
rma "$root/a_very_long_scheme_name.RMA" " Длинное имя файла"
rma "$root/NOTES.TXT" "not a scheme"
rma "$root/SUB/INSIDE.RMA" " Внутри"
rma "$root/SUB/OTHER.RMA" " Другая схема"

cat > "$out/keys.txt" <<KEYS
snap $out/narrow_first.png
key Down Down Down
snap $out/narrow_scrolled.png
key Right Enter
snap $out/wide_first.png
key Down Down Down Down
snap $out/wide_scrolled.png
key Tab
snap $out/wide_dirs.png
key Right Enter Tab
snap $out/wide_sub.png
key Right Enter
KEYS
cd "$root"
"$BUILD/tests/viewb_view_driver" --script "$out/keys.txt" chooser > "$out/stdout.txt" \
  || fail "driver ended with exit code $?"
cat > "$out/expected.txt" <<'EXPECTED'
narrow: a_very_long_scheme_name [a_very_long_scheme_name.RMA]
wide: OTHER [OTHER.RMA]
EXPECTED
diff -u "$out/expected.txt" "$out/stdout.txt" || fail "chosen files differ"
compare_golden "$out/narrow_first.png" view_chooser_narrow_first.png
compare_golden "$out/narrow_scrolled.png" view_chooser_narrow_scrolled.png
compare_golden "$out/wide_first.png" view_chooser_wide_first.png
compare_golden "$out/wide_scrolled.png" view_chooser_wide_scrolled.png
compare_golden "$out/wide_dirs.png" view_chooser_wide_dirs.png
compare_golden "$out/wide_sub.png" view_chooser_wide_sub.png
