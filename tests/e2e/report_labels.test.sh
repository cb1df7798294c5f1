# Report pictures an engineer can read: on the 100-element frame and on a
# two-bay, two-storey frame every label is a group of its strokes named by
# its text, no two labels overlap, none leaves the picture and no line runs
# through one (tools/label_boxes.py); a title names the scheme and the case,
# --diagrams gives one panel per diagram, M is hatched, a legend names the
# diagrams, their signs and the fibre side of M. The PNG is a golden.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"
check_labels() {  # SVG MIN: the labels keep clear, at least MIN of them
  local n
  n=$(python3 "$SRC/tests/e2e/tools/label_boxes.py" "$1") || fail "$1: labels overlap or leave the picture"
  [ "$n" -ge "$2" ] || fail "$1: only $n labels (at least $2 expected)"
}
captions() { grep -o '<g class="caption"><title>[^<]*</title>' "$1" | sed 's/.*<title>//; s/<\/title>//'; }

# Two bays of 600, two storeys of 350, fixed bases; side loads on the left
# column, weights on every upper node.
crlf() { sed 's/$/\r/'; }
{ echo " Рама в два пролета и два этажа"
  echo " Узлов Элементов Опор Р.сл.  Материалов"
  echo "     9    10     9     1     1"
  echo " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
  n=0
  for r in 0 1 2; do for c in 0 1 2; do
    n=$((n + 1)); px=0; py=0
    [ $r -gt 0 ] && [ $c -eq 0 ] && px=$((15 * r))
    [ $r -gt 0 ] && py=-40
    echo "$n $((600 * c)).0 $((350 * r)).0 $px.0 $py.0 0.0 0 0 0"
  done; done
  echo " Элемент     Узлы        F          J         N         Q         M   Материал"
  e=0
  for c in 0 1 2; do for r in 0 1; do e=$((e + 1)); echo "$e $((3 * r + c + 1)) $((3 * (r + 1) + c + 1)) 100.0 20000.0 0 0 0 1"; done; done
  for r in 1 2; do for c in 0 1; do e=$((e + 1)); echo "$e $((3 * r + c + 1)) $((3 * r + c + 2)) 100.0 40000.0 0 0 0 1"; done; done
  echo " Опора  Узел  Направление  Смещение  Реакция "
  k=0
  for c in 1 2 3; do for d in 1 2 3; do k=$((k + 1)); echo "$k $c $d 0.0 0.0"; done; done
  echo " Материал  Модуль упругости "
  echo "1 72000.0"
  echo "==============================================="
} | iconv -f utf-8 -t cp866 | crlf >two_bay.RMA
big=$SRC/tests/fuzz/corpus/rma/big_100_nodes.RMA

for d in M Q N NQM NQMD; do
  "$FRAMEPLAN" --analyse two_bay.RMA --plot "two_$d.svg" --diagrams $d 2>err.txt || fail "two bays $d: exit $?: $(cat err.txt)"
  "$FRAMEPLAN" --analyse "$big" --plot "big_$d.svg" --diagrams $d 2>err.txt || fail "100 elements $d: exit $?: $(cat err.txt)"
  xmllint --noout "two_$d.svg" "big_$d.svg" || fail "$d: the SVG is not well-formed"
done
check_labels two_M.svg 30
check_labels two_NQM.svg 60
check_labels two_NQMD.svg 60
check_labels big_M.svg 150
check_labels big_NQM.svg 80
check_labels big_Q.svg 150
check_labels big_N.svg 150
# A value of M at a fixed base, the side load and a reaction are among them.
for text in -2953 15 -13.89; do
  grep -q "<g class=\"label\"><title>$text</title>" two_M.svg || fail "two bays: no label $text"
done

# The title, one panel per diagram, the legend.
captions two_NQM.svg >c.txt
for want in " Рама в два пролета и два этажа" "Загружение 1" "Эпюра M" "Эпюра Q" "Эпюра N" \
  "M - изгибающие моменты, на сжатых волокнах" "Q - поперечные силы, Q = dM/dx" "N - продольные силы, растяжение +"; do
  grep -qxF -- "$want" c.txt || fail "two bays NQM: no caption '$want': $(cat c.txt)"
done
[ "$(grep -c '^Эпюра' c.txt)" -eq 3 ] || fail "NQM: not three panels"
captions two_NQMD.svg | grep -qx "Деформированная схема" || fail "NQMD: no panel of the deformed scheme"
[ "$(captions two_M.svg | grep -c "^Эпюра")" -eq 1 ] || fail "M alone: not one panel"
grep -q '<path class="hatch"' two_M.svg || fail "the M diagram is not hatched"
! grep -q '<path class="hatch"' two_Q.svg || fail "the Q diagram is hatched"
# The combination drawn is named.
"$FRAMEPLAN" --analyse "$SRC/examples/portal_cases.RMA" --plot comb.svg --combination 1 || fail "combination: exit $?"
captions comb.svg | grep -qx "Сочетание нагрузок 1" || fail "the combination is not named"

"$FRAMEPLAN" --analyse two_bay.RMA --plot two.png --diagrams NQM --size 1500x700 || fail "png: exit $?"
compare_golden_pixels two.png report_two_bay_nqm.png
echo ok
