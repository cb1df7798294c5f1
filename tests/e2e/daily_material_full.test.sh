# A scheme whose material table is full (20000 materials): a modulus that no
# material has yet is refused with a message, nothing changes; a modulus
# that material 7 has is reused.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo " Полная таблица материалов "
  echo " Узлов Элементов Опор Р.сл.  Материалов"
  echo "     2     1     0     1 20000"
  echo " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
  echo "    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000"
  echo "    2  100.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000"
  echo " Элемент     Узлы        F          J         N         Q         M   Материал"
  echo "     1     1     2     10.00     100.00       0.00       0.00       0.00     1"
  echo " Опора  Узел  Направление  Смещение  Реакция "
  echo " Материал  Модуль упругости "
  for ((k = 1; k <= 20000; k++)); do printf '%6d%12.2f\n' "$k" "$((k * 1000))"; done
  echo "==============================================="
} | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$dir/full.RMA"
{
  echo "key Enter Enter"
  echo "key 4"; echo "key 2"; echo "key Enter"; echo "key Esc"
  echo "key 1"; echo "key 9"; echo "key 6"; value 555; echo "key H"
  echo "snap refused.png"
  echo "key Space"
  echo "key 6"; value 7000; echo "key H"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
  echo "key 4"; echo "key 1"; repeat 4 Backspace; echo "text out"; echo "key Enter"; echo "key Enter"
  echo "key Esc"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
[ -f "$dir/out.RMA" ] || fail "out.RMA was not written"
t="$dir/t.txt"
rma_table "$dir/out.RMA" > "$t"
expect_row "$t" C 0 0 2 1 0 1 20000
expect_row "$t" E 1 0 1 2 10 100 - - - 7
expect_row "$t" M 20000 0 20000000
grep -q '^M 20001 ' "$t" && fail "a 20001st material was written"
compare_golden "$dir/refused.png" daily_material_full.png
