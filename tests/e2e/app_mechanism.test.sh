# A mechanism in the window: a leaning portal pinned at both feet with its
# beam hinged at both ends is refused before the elimination, its moving
# nodes named on the status line, and its motion drawn over the scheme
# until the next redraw; a truss without rotation records is analysed with
# its held rotations named.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
to_rma a_portal.RMA <<'RMA'
 Падающий портал
 Узлов Элементов Опор Р.сл.  Материалов
     4     3     4     1     1
 Узел      X      Y       PX       PY       MZ       UX       UY       AZ
    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
    2   60.0  300.0    100.0      0.0      0.0   0.0000   0.0000  0.00000
    3  460.0  300.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
    4  400.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
 Элемент     Узлы        F          J         N         Q         M   Материал
     1     1     2    100.00  10000.00      0.00      0.00      0.00     1
     2    -2    -3    100.00  10000.00      0.00      0.00      0.00     1
     3     4     3    100.00  10000.00      0.00      0.00      0.00     1
 Опора  Узел  Направление  Смещение  Реакция 
     1     1     1        0.00         0.00
     2     1     2        0.00         0.00
     3     4     1        0.00         0.00
     4     4     2        0.00         0.00
 Материал  Модуль упругости 
     1    72000.00
===============================================
RMA
to_rma b_truss.RMA <<'RMA'
 Ферма
 Узлов Элементов Опор Р.сл.  Материалов
     3     3     3     1     1
 Узел      X      Y       PX       PY       MZ       UX       UY       AZ
    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
    2  400.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
    3  200.0  300.0      0.0   -100.0      0.0   0.0000   0.0000  0.00000
 Элемент     Узлы        F          J         N         Q         M   Материал
     1    -1    -2    100.00      0.00      0.00      0.00      0.00     1
     2    -2    -3    100.00      0.00      0.00      0.00      0.00     1
     3    -3    -1    100.00      0.00      0.00      0.00      0.00     1
 Опора  Узел  Направление  Смещение  Реакция 
     1     1     1        0.00         0.00
     2     1     2        0.00         0.00
     3     2     2        0.00         0.00
 Материал  Модуль упругости 
     1    72000.00
===============================================
RMA

{
  echo "key Space Space"       # banner, help screen
  echo "key 4 2 Enter"         # file menu, load, the first file of the chooser (the portal)
  echo "key Esc 2"             # back to the main menu, analyse
  moves 400
  echo "snap refused.png"      # at the key wait of the refusal
  echo "key Space"
  moves 50
  echo "snap motion.png"       # the main menu again, the motion over the scheme
  echo "key B"                 # a redraw (fit) takes the motion away
  moves 50
  echo "snap redrawn.png"
  echo "key 4 2 Right Enter"   # load the second file (the truss)
  echo "key Esc 2"
  moves 400
  echo "snap truss.png"        # solved, the held rotations named at a key wait
  echo "key Space Esc"
} > mechanism.txt
expect_frameplan 0 mechanism.txt
compare_golden refused.png app_mechanism_refused.png
compare_golden motion.png app_mechanism_motion.png
compare_golden redrawn.png app_mechanism_redrawn.png
compare_golden truss.png app_truss_held.png
