# Node coordinates and loads of +-1e38 and of the largest float in a scheme
# file: drawn, fitted, analysed (a mechanism at that size, reported),
# saved, read back and saved again unchanged; every run ends normally.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"

# huge_scheme OUT BIG: a triangle of bars with corners at +-BIG and one at
# the origin, fixed there, loads of BIG.
huge_scheme() {
  local b=$2
  {
    echo " Huge"
    echo " Узлов Элементов Опор Р.сл.  Материалов"
    echo "     4     3     4     1     1"
    echo " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
    echo "    1 $b $b 0.0 -$b 0.0 0.0 0.0 0.0"
    echo "    2 -$b -$b $b 0.0 0.0 0.0 0.0 0.0"
    echo "    3 $b -$b 0.0 0.0 $b 0.0 0.0 0.0"
    echo "    4 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0"
    echo " Элемент     Узлы        F          J         N         Q         M   Материал"
    echo "     1     1     2    100.00  10000.00      0.00      0.00      0.00     1"
    echo "     2     2    -3    100.00  10000.00      0.00      0.00      0.00     1"
    echo "     3     3     4    100.00  10000.00      0.00      0.00      0.00     1"
    echo " Опора  Узел  Направление  Смещение  Реакция "
    echo "     1     4     1        0.00         0.00"
    echo "     2     4     2        0.00         0.00"
    echo "     3     4     3        0.00         0.00"
    echo "     4     1     2        0.00         0.00"
    echo " Материал  Модуль упругости "
    echo "     1    72000.00"
    echo "==============================================="
  } | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$1"
}

# session OUT PREFIX: load the only scheme, draw it, fit it, analyse it
# (Enter for every message), fit the result and save it as saved.RMA.
session() {
  local i
  {
    echo "key Space Space"
    echo "key 4 2 Enter"
    echo "key Esc"
    echo "snap ${2}loaded.png"
    echo "key B R"
    echo "snap ${2}fitted.png"
    echo "key 2"
    for ((i = 0; i < 300; i++)); do echo "move 1 1"; done
    echo "key Enter Enter Enter Enter"
    echo "key B PageUp PageDown"
    echo "snap ${2}analysed.png"
    echo "key 4 1"
    echo "key Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace"
    echo "text saved"
    echo "key Enter Enter Esc"
    echo "key Esc"
  } > "$1"
}

#    case    coordinate
cases=(
  "e38      100000000000000000000000000000000000000.0"
  "fltmax   340282346638528859811704183484516925440.0"
)
for row in "${cases[@]}"; do
  read -r name big <<<"$row"
  mkdir -p "$name/first" "$name/again"
  huge_scheme "$name/first/huge.RMA" "$big"
  (
    cd "$name/first"
    session s.txt ""
    run_bounded 60 0 "$FRAMEPLAN" --script s.txt 2>frameplan.err
    [ -s saved.RMA ] || fail "$name: not saved"
    for p in loaded fitted analysed; do [ -s $p.png ] || fail "$name: no picture $p"; done
  ) || exit 1
  cp "$name/first/saved.RMA" "$name/again/huge.RMA"
  (
    cd "$name/again"
    session s.txt ""
    run_bounded 60 0 "$FRAMEPLAN" --script s.txt 2>frameplan.err
    cmp -s saved.RMA huge.RMA || fail "$name: the saved scheme changed when read and saved again"
    cmp -s fitted.png ../first/fitted.png || fail "$name: the scheme read back is drawn differently"
  ) || exit 1
done
compare_golden e38/first/fitted.png stress_huge_fitted.png
echo ok
