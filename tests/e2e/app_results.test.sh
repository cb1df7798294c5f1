# A scheme loaded through the file chooser, analysed, shown with its
# diagrams on both moment sides, the results menu with its node, element
# and support tables (a load and an area edited there: saved as edited,
# with the results of the analysis before the edit); saved, and written
# twice to the plotter.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
portal_rma portal.RMA

{
  echo "key Space Space"       # banner, help screen
  echo "key 4 2 Enter"         # file menu, load, the first file of the chooser
  echo "key 0"
  echo "snap loaded.png"
  echo "key Esc 2"             # back to the main menu, analyse
  moves 400
  echo "key B"                 # fit the picture with its diagrams
  echo "key 0"
  echo "snap analysed.png"
  echo "key 5"                 # moment diagram on the tensioned fibres
  echo "key 0"
  echo "snap flipped.png"
  echo "key 5"                 # and back
  echo "key 4 1"               # save the solved scheme as it is
  backspaces 6
  echo "text solved"
  echo "key Enter Enter Esc"
  echo "key 3"                 # results menu
  echo "key 0"
  echo "snap results.png"
  echo "key 7 H Q"             # node query: an element (H) is no answer; the node nearest to the cursor
  echo "snap node.png"
  echo "key 5"                 # edit its load PY
  echo "text -7.5"
  echo "key Enter"
  echo "snap node_edited.png"
  echo "key Esc Esc"           # leave the table, end the query
  echo "key 8 Q H"             # element query: a node (Q) is no answer; the nearest element
  echo "snap element.png"
  echo "key 2"                 # edit its area
  echo "text 150"
  echo "key Enter"
  echo "snap element_edited.png"
  echo "key Esc Esc"
  echo "key 9 Enter"           # support query: keep the support size
  moves 100
  echo "key Enter"             # support number 5, the last one
  echo "snap support.png"
  echo "key Space Esc Space"   # next number; cancelled: shown once more
  echo "key 0"
  echo "snap results_again.png"
  echo "key Esc"               # back to the main menu
  echo "key 4 1"               # file menu, save
  backspaces 6
  echo "text saved"
  echo "key Enter Enter"       # the name, then the title as it is
  echo "key 4"                 # plotter output
  echo "text plot1"
  echo "key Enter Enter"
  echo "key 4"
  echo "text plot2"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > results.txt
expect_frameplan 0 results.txt
compare_golden loaded.png app_loaded.png
compare_golden analysed.png app_analysed.png
compare_golden flipped.png app_flipped.png
compare_golden results.png app_results_menu.png
compare_golden node.png app_node_table.png
compare_golden element.png app_element_table.png
compare_golden node_edited.png app_node_table_edited.png
compare_golden element_edited.png app_element_table_edited.png
compare_golden support.png app_support_query.png
compare_golden results_again.png app_results_menu_again.png
compare_golden solved.RMA app_portal_solved.RMA
compare_golden saved.RMA app_portal_edited.RMA
compare_golden plot1.UGF app_plot1.UGF
compare_golden plot2.UGF app_plot2.UGF
# The first output's node figures carry pen 9, the second's pen 15.
[ "$(sed -n 2p plot1.UGF | tr -d '\r' | awk '{print $3}')" = 9 ] || fail "first plotter output does not start with pen 9"
[ "$(sed -n 2p plot2.UGF | tr -d '\r' | awk '{print $3}')" = 15 ] || fail "second plotter output does not start with pen 15"
[ "$(tail -c 13 plot1.UGF)" = $' 0.0 0.0 -1\r' ] || fail "plotter file does not end with the end line"
