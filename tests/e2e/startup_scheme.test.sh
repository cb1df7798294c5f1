# A scheme named on the command line is loaded at start-up and fitted to the
# window exactly as B fits a scheme loaded from the File menu; its name is
# the one the save offers. A parameter naming no file only skips the help
# screen (app_startup); a malformed file is said, and the scheme stays empty.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
portal_rma portal.RMA

{
  echo "key Space"             # banner; the parameter skips the help screen
  echo "key 0"
  echo "snap start.png"
  echo "key 4 1 Enter Enter"   # save under the name offered
  echo "key Esc Esc"
} > start.txt
expect_frameplan 0 start.txt portal.RMA
compare_golden portal.RMA app_portal_loaded.RMA
[ "$(ls *.RMA)" = portal.RMA ] || fail "the save did not offer the name given at start-up: $(ls *.RMA)"

portal_rma portal.RMA
{
  echo "key Space Space"
  echo "key 4 2 Enter"         # the same scheme from the File menu
  echo "key Esc"
  echo "key B"                 # fitted by hand
  echo "key 0"
  echo "snap fitted.png"
  echo "key Esc"
} > menu.txt
expect_frameplan 0 menu.txt
cmp -s start.png fitted.png || fail "the scheme loaded at start-up is not fitted as B fits it"
{
  echo "key Space Space"
  echo "key 4 2 Enter"
  echo "key Esc"
  echo "key 0"
  echo "snap unfitted.png"
  echo "key Esc"
} > plain.txt
expect_frameplan 0 plain.txt
cmp -s start.png unfitted.png && fail "the fit changes nothing here: the test shows nothing"

# Without the extension the same file is found.
portal_rma portal.RMA
{ echo "key Space"; echo "key 0"; echo "snap bare.png"; echo "key Esc"; } > bare.txt
expect_frameplan 0 bare.txt portal
cmp -s start.png bare.png || fail "portal without .RMA was not loaded as portal.RMA"

# A malformed file is said with its line, then a key; the scheme stays empty.
printf ' Bad\r\n header\r\n     4  x\r\n' > bad.RMA
{ echo "key Space"; echo "idle"; echo "snap bad.png"; echo "key Space"; echo "key 4 1 Enter Enter"; echo "key Esc Esc"; } > bad.txt
expect_frameplan 0 bad.txt bad.RMA
compare_golden bad.png startup_scheme_malformed.png
[ -f .RMA ] && fail "a save after a failed start-up load wrote .RMA"
grep -q "^ Bad" bad.RMA || fail "the malformed file was overwritten"
true
