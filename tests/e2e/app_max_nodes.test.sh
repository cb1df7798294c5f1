# A matrix store of one block holds 512 entries: sqrt 22, so at most 7
# nodes. A scheme of 8 nodes is refused with the "Много узлов" message and
# nothing is computed; Ctrl-Z at the message goes straight to the exit
# question, whose answer 1 saves and returns to the file menu.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
beam8_rma beam8.RMA

{
  moves 12
  echo "snap banner.png"
  echo "key Space Space"
  echo "key 4 2 Enter"         # load beam8
  echo "key Esc 2"             # analyse
  echo "snap refused.png"
  echo "key Enter"             # back to the main menu
  echo "key 2"                 # refused again
  echo "key Ctrl+Z"            # to the exit question
  moves 100
  echo "snap question.png"
  echo "key 1"                 # save first
  backspaces 5
  echo "text after"
  echo "key Enter Enter"
  echo "key 0"
  echo "snap back_in_file_menu.png"
  echo "key 3 0"               # exit item, no saving this time
} > refuse.txt
KALVORA_MATRIX_BLOCKS=1 expect_frameplan 0 refuse.txt
compare_golden banner.png app_banner_7_nodes.png
compare_golden refused.png app_refused.png
compare_golden question.png app_refused_question.png
compare_golden back_in_file_menu.png app_file_menu_beam8.png
# Nothing computed: the scheme saved after the refusals still has no results.
compare_golden after.RMA app_beam8_unsolved.RMA
[ ! -e MAT.TMP ] || fail "MAT.TMP left behind"
