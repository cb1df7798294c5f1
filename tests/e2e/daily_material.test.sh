# Materials from the window: a cantilever of two bars (0,0)-(300,0)-(600,0),
# A 100, I 20000, fixed at node 1, tip load PY = -10 at node 3. Editing item
# 6 "Материал" gives element 1 (picked with H) E = 7200; element 2 keeps
# material 1 (E 72000). Then the same modulus for all elements (A) reuses
# material 2 instead of adding a third.
#
# Hand results (unit-load method, M = P (600 - x)):
#   two moduli: tip deflection P [(600^3 - 300^3)/3 / (7200 I) + 300^3/3 / (72000 I)]
#     = -10 (0.4375 + 0.00625) = -4.4375,
#     tip rotation P [(600^2 - 300^2)/2 / (7200 I) + 300^2/2 / (72000 I)] = -0.0096875;
#   E 7200 everywhere: P L^3 / (3 E I) = -5, P L^2 / (2 E I) = -0.0125.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 2"; value 100; value 20000; echo "key N"
  kpoint 0 0; kpoint 300 0; kpoint 600 0
  echo "key Enter Enter"
  echo "key 7"; repeat 6 Left                    # cursor step 100: to node 1
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  echo "key 8"; echo "key 1"; value 0; value -10; value 0
  repeat 6 Right; echo "key Q"; echo "key Enter"; echo "key Esc"
  echo "key 9"; echo "key 6"
  echo "snap modulus.png"                         # the prompt offers 72000
  value 7200
  repeat 5 Left                                  # to (100, 0), on element 1
  echo "snap pick.png"
  echo "key H"; echo "key Enter"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key 3"; echo "key 8"; echo "key H"
  echo "snap table.png"                          # element 1: material 2, E 7200
  echo "key Esc"; echo "key Esc"; echo "key Esc"
  save_as "mat1"
  # The same modulus for all elements: the prompt offers 7200.
  echo "key 1"; echo "key 9"; echo "key 6"; echo "key Enter"; echo "key A"
  echo "key Esc"; echo "key Esc"
  analyse
  echo "key 4"; echo "key 1"; repeat 4 Backspace; echo "text mat2"; echo "key Enter"; echo "key Enter"
  echo "key Esc"
  echo "key Esc"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
for f in mat1 mat2; do [ -f "$dir/$f.RMA" ] || fail "$f.RMA was not written"; done
t="$dir/t1.txt"
rma_table "$dir/mat1.RMA" > "$t"
expect_row "$t" C 0 0 3 2 3 1 2
expect_row "$t" M 1 0 72000
expect_row "$t" M 2 0 7200
#                  start end area inertia N   Q   M      material
expect_row "$t" E 1 0.011 1 2 100 20000 - 10 -4500 2
expect_row "$t" E 2 0.011 2 3 100 20000 - 10 -1500 1
expect_row "$t" N 3 1e-4 600 0 0 -10 0 - -4.4375 -0.0096875
t="$dir/t2.txt"
rma_table "$dir/mat2.RMA" > "$t"
expect_row "$t" C 0 0 3 2 3 1 2
expect_row "$t" E 1 0 - - - - - - - 2
expect_row "$t" E 2 0 - - - - - - - 2
expect_row "$t" N 3 1e-4 600 0 0 -10 0 - -5 -0.0125
compare_golden "$dir/modulus.png" daily_material_prompt.png
compare_golden "$dir/table.png" daily_material_table.png
