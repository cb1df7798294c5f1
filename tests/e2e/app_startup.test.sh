# Start-up: banner, help screen, main menu; a parameter skips the help;
# Ctrl-Z at the banner's key wait leads to the exit question; Esc in the
# main menu ends at once with exit code 0.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir

{
  moves 12
  echo "snap banner.png"
  echo "key Space"
  echo "snap help.png"
  echo "key Space"
  echo "key 0"
  echo "snap menu.png"
  echo "key Esc"
} > start.txt
expect_frameplan 0 start.txt
compare_golden banner.png app_banner.png
compare_golden help.png app_help.png
compare_golden menu.png app_main_menu.png
[ ! -e MAT.TMP ] || fail "MAT.TMP left behind after a normal exit"

# An extended key (an arrow: 0 and its scan code) at the banner's key wait is
# one key: the help screen still waits for its own key.
{
  moves 12
  echo "key Down"
  echo "snap help_after_arrow.png"
  echo "key Left"
  echo "key 0"
  echo "snap menu_after_arrow.png"
  echo "key Esc"
} > arrow.txt
expect_frameplan 0 arrow.txt
compare_golden help_after_arrow.png app_help.png
compare_golden menu_after_arrow.png app_main_menu.png

# A '~' typed in the scheme or the results menu is an ordinary key: the main
# menu comes back, and only Esc there ends the program.
for item in 1 3; do
  {
    echo "key Space Space"
    echo "key $item ~"
    echo "key 0"
    echo "snap menu_after_tilde.png"
    echo "key Esc"
  } > tilde.txt
  rm -f menu_after_tilde.png
  expect_frameplan 0 tilde.txt
  compare_golden menu_after_tilde.png app_main_menu.png
done

# With a parameter the help screen is skipped: the main menu comes at once.
{
  moves 12
  echo "key Space"
  echo "key 0"
  echo "snap menu_param.png"
  echo "key Esc"
} > param.txt
expect_frameplan 0 param.txt some-parameter
compare_golden menu_param.png app_main_menu.png

# The Esc after the banner's key reaches the main menu and ends the program
# when the help screen is skipped; with the help screen shown, the help
# takes it and the script runs out in the main menu (exit 3).
echo "key Space Esc" > short.txt
expect_frameplan 0 short.txt -x
expect_frameplan 3 short.txt

# Ctrl-Z at the banner's key wait: the help screen, then straight to the exit
# question; 0 ends without saving.
{
  moves 12
  echo "key Ctrl+Z"
  echo "key Space"
  moves 300
  echo "snap exit_question.png"
  echo "key 0"
} > ctrlz.txt
expect_frameplan 0 ctrlz.txt
compare_golden exit_question.png app_exit_question.png
if ls ./*.RMA >/dev/null 2>&1; then fail "the exit without saving wrote a scheme file"; fi

# A directory named MAT.TMP is the user's: it stays, and the overflow file
# is made all the same (the banner has no complaint).
mkdir nomat && cd nomat && mkdir MAT.TMP
{
  moves 12
  echo "snap banner.png"
  echo "key Space Esc"
} > nomat.txt
expect_frameplan 0 nomat.txt -x
compare_golden banner.png app_banner.png
[ -d MAT.TMP ] || fail "the directory named MAT.TMP was removed"
cd ..

# The overflow file cannot be made (the current directory is gone): the
# start screen says so and the program still runs.
mkdir gone
{
  moves 12
  echo "snap $PWD/gone_banner.png"
  echo "key Space Esc"
} > gone.txt
here=$PWD
set +e
(cd gone && rmdir "$here/gone" && exec "$FRAMEPLAN" --script "$here/gone.txt" -x 2> "$here/gone.err")
code=$?
set -e
[ "$code" -eq 0 ] || { cat gone.err >&2; fail "frameplan in a removed directory: exit code $code"; }
compare_golden gone_banner.png app_banner_no_matrix_file.png
