# File menu faults: a save into a directory that cannot be created reports
# the error and keeps the scheme, which can then be saved elsewhere; a
# malformed scheme file is reported and the scheme in memory stays; an
# empty scheme's plotter file has exactly two lines.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
portal_rma portal.RMA
# Not a directory, so nothing can be created under it, not even by root.
echo "a plain file" > plain

{
  echo "key Space Space"
  echo "key 4 2 Enter"         # load portal
  echo "key 0"
  echo "key 1"                 # save into plain/x
  backspaces 6
  echo "text plain/x"
  echo "key Enter"
  echo "snap save_failed.png"
  echo "key Space"             # back in the file menu
  echo "key 0"
  echo "snap file_menu.png"
  echo "key 1"                 # save again, elsewhere
  backspaces 7
  echo "text good"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > save.txt
expect_frameplan 0 save.txt
compare_golden save_failed.png app_save_failed.png
compare_golden file_menu.png app_file_menu.png
compare_golden good.RMA app_portal_loaded.RMA
[ "$(cat plain)" = "a plain file" ] || fail "the failed save touched the file in its way"
leftovers=$(ls -A | grep -v -x -e plain -e portal.RMA -e good.RMA -e save.txt -e frameplan.err -e save_failed.png -e file_menu.png || true)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

# A malformed file: a count that is not a number. The chooser lists it first.
printf ' Bad\r\n header\r\n     4  x\r\n' > aaa.RMA
{
  echo "key Space Space"
  echo "key 4 2 Right Enter"   # portal: the second entry of the first row
  echo "key 0"
  echo "key 2 Enter"           # aaa: the first entry
  echo "snap load_failed.png"
  echo "key Space"
  echo "key 1"                 # the portal is still there: save it
  backspaces 3
  echo "text kept"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > load.txt
expect_frameplan 0 load.txt
compare_golden load_failed.png app_load_failed.png
compare_golden kept.RMA app_portal_loaded.RMA

# An empty scheme: the header and the end line only.
{
  echo "key Space Space"
  echo "key 4 4"
  echo "text empty"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > empty.txt
expect_frameplan 0 empty.txt
printf '   X   Y  PeNo  Рама \r\n 0.0 0.0 -1\r\n' | iconv -f UTF-8 -t CP866 > expected.UGF
cmp -s empty.UGF expected.UGF || fail "the empty scheme's plotter file is not the header and the end line"

# Cyrillic names: the files get the UTF-8 names the shell and the chooser
# show; the name the chooser gives back saves to the same file again; the
# plotter name is cut to 8 letters, not 8 bytes.
mkdir cyrillic && cd cyrillic
portal_rma portal.RMA
{
  echo "key Space Space"
  echo "key 4 2 Enter"         # load portal
  echo "key 0"
  echo "key 1"                 # save as рама
  backspaces 6
  echo "text рама"
  echo "key Enter Enter"
  echo "key 2 Right Enter"     # load рама, listed after portal
  echo "key 0"
  echo "key 1 Enter Enter"     # save under the name kept from the chooser
  echo "key 4"
  echo "text графопостроитель"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > cyrillic.txt
expect_frameplan 0 cyrillic.txt
compare_golden рама.RMA app_portal_loaded.RMA
[ -f графопос.UGF ] || fail "the plotter file is not named графопос.UGF"
names=$(ls -A | grep -v -x -e portal.RMA -e рама.RMA -e графопос.UGF -e cyrillic.txt -e frameplan.err || true)
[ -z "$names" ] || fail "files of other names: $names"

# A directory alone names no file: nothing is written, and the scheme can
# then be saved into that directory under a name.
cd "$APP_DIR" && mkdir dironly && cd dironly && mkdir sub
portal_rma portal.RMA
{
  echo "key Space Space"
  echo "key 4 2 Enter"
  echo "key 0"
  echo "key 1"
  backspaces 6
  echo "text sub/"
  echo "key Enter"
  echo "key Space"             # the message
  echo "key 1"
  echo "text ok"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > dironly.txt
expect_frameplan 0 dironly.txt
[ -z "$(ls -A sub | grep -v -x ok.RMA)" ] || fail "a directory alone as the name wrote: $(ls -A sub)"
compare_golden sub/ok.RMA app_portal_loaded.RMA
