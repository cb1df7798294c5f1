# A fixed-fixed beam under a uniform member load, as another program writes
# it (the simple-beam shares in PY, the load after the material number):
# the batch gives the textbook end moments, the span moment and stations,
# the true nodal loads in the JSON, and writes the file back as it read it.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"

w=2 L=600
{
  printf ' Балка\r\n Узлов Элементов Опор Р.сл.  Материалов\r\n     2     1     6     1     1\r\n'
  printf ' Узел      X      Y       PX       PY       MZ       UX       UY       AZ\r\n'
  printf '    1    0.0    0.0      0.0   -600.0      0.0   0.0000   0.0000  0.00000\r\n'
  printf '    2  600.0    0.0      0.0   -600.0      0.0   0.0000   0.0000  0.00000\r\n'
  printf ' Элемент     Узлы        F          J         N         Q         M   Материал\r\n'
  printf '     1     1     2    100.00  10000.00       0.00       0.00       0.00     1      0.000     -2.000      0.000     -2.000\r\n'
  printf ' Опора  Узел  Направление  Смещение  Реакция \r\n'
  for k in 1 2 3; do printf '     %d     1     %d        0.00         0.00\r\n' $k $k; done
  for k in 1 2 3; do printf '     %d     2     %d        0.00         0.00\r\n' $((k + 3)) $k; done
  printf ' Материал  Модуль упругости \r\n     1    72000.00\r\n===============================================\r\n'
} | iconv -f utf-8 -t cp866 >beam.RMA

"$FRAMEPLAN" --analyse beam.RMA --json beam.json -o out.RMA || fail "analysis failed"
near() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); sys.exit(0 if abs(a-b) <= 1e-9*max(1,abs(b)) else 1)" "$1" "$2"; }
near "$(jq '.elements[0].M1' beam.json)" "$(python3 -c "print(-$w*$L**2/12)")" || fail "M1 $(jq '.elements[0].M1' beam.json)"
near "$(jq '.elements[0].M2' beam.json)" "$(python3 -c "print(-$w*$L**2/12)")" || fail "M2"
near "$(jq '.elements[0].M' beam.json)" "$(python3 -c "print($w*$L**2/24)")" || fail "M at mid-length"
near "$(jq '.elements[0].M_max.x' beam.json)" "$(python3 -c "print($L/2)")" || fail "x of M_max"
near "$(jq '.elements[0].Q1' beam.json)" "$(python3 -c "print($w*$L/2)")" || fail "Q1"
[ "$(jq '.elements[0].stations | length' beam.json)" -ge 13 ] || fail "stations"
[ "$(jq -c '.elements[0].member_load' beam.json)" = '{"qx1":0,"qy1":-2,"qx2":0,"qy2":-2}' ] || fail "member_load"
[ "$(jq -c '[.nodes[].py]' beam.json)" = '[0,0]' ] || fail "true nodal loads $(jq -c '[.nodes[].py]' beam.json)"
# The written file: the shares still in PY, the load on the element line,
# M at mid-length, the fixed-end moments as reactions.
iconv -f cp866 -t utf-8 out.RMA >out.txt
grep -q '^    1    0.0    0.0      0.0   -600.0 ' out.txt || fail "node 1 line: $(sed -n 5p out.txt)"
grep -q '^     1     1     2    100.00  10000.00       0.00       0.00   30000.00     1      0.000     -2.000      0.000     -2.000' out.txt ||
  fail "element line: $(sed -n 8p out.txt)"
grep -q '^     3     1     3        0.00     60000.00' out.txt || fail "support 3: $(sed -n 12p out.txt)"
echo PASS
