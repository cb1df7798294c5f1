# The File menu's report picture and unit names: a loaded, analysed scheme
# gets the units "кН" and "м" (item 6), then item 5 writes the report
# picture of the diagrams shown, named on the status line; the picture's
# legend names the units and its labels are groups named by their values;
# the saved scheme keeps the unit names in their section; a PNG name gives
# a PNG file.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"

app_workdir
cp "$SRC/examples/portal_hinge.RMA" portal.RMA
{ echo "key Enter Enter"
  echo "key 4 2 Enter"                      # load portal
  echo "key Esc"
  echo "key 2"                              # analyse
  moves 400
  echo "key 4 6"; echo "text кН"; echo "key Enter"; echo "text м"; echo "key Enter"
  echo "key 5"; echo "text pic.svg"; echo "key Enter"
  echo "snap written.png"; echo "key Space"
  echo "key 5"; echo "key Backspace Backspace Backspace"; echo "text png"; echo "key Enter Space"
  echo "key 1"; echo "key Enter Enter"      # saved over portal.RMA, the title kept
  echo "key 3 0"
} > units.txt
expect_frameplan 0 units.txt

[ -f pic.svg ] || fail "the report picture was not written"
xmllint --noout pic.svg || fail "the picture is not well-formed"
grep -q '<g class="caption"><title>Единицы: силы - кН, длины - м, моменты - кН\*м, распределенные нагрузки - кН/м</title>' pic.svg ||
  fail "the legend does not name the units"
grep -q '<g class="caption"><title> Рама с шарниром </title>' pic.svg || fail "no title"
[ "$(grep -c '<g class="label">' pic.svg)" -ge 10 ] || fail "too few labels in the picture"
python3 "$SRC/tests/e2e/tools/label_boxes.py" pic.svg >/dev/null || fail "the labels of the picture overlap"
[ "$(head -c 8 pic.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "pic.png is not a PNG file"
iconv -f cp866 -t utf-8 portal.RMA | tr -d '\r' | tail -4 >tail.txt
printf ' Единицы измерения\n кН\n м\n===============================================\n' | cmp -s - tail.txt ||
  fail "the saved scheme does not end with its units: $(cat tail.txt)"
compare_golden written.png report_menu_written.png
echo ok
