# A real window session under Xvfb, driven with xdotool: a cantilever built
# with the mouse (two left clicks on one screen row place its nodes, one node
# per click), supports and a load picked by pointing at the nodes and
# pressing Q, values typed on the keyboard; analysed, saved, and the window
# closed with Yes.
#
# The clicked length L is read back from the file; the results are checked
# against the textbook cantilever for that L (E 72000, I 20000, tip load
# P = -10): tip deflection P L^3 / (3 E I), tip rotation P L^2 / (2 E I),
# reactions 0, -P and -P L.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
input_workdir
cd "$dir"

cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
typed() { xdotool type --delay 60 -- "$1"; sleep 0.1; xdotool key Return; sleep 0.15; }
# The cursor loop puts the pointer on its cursor when it starts: wait until
# the typed input before has been taken (its confirmations pause 400 ms),
# then move the pointer, in two steps so that the cursor follows it.
point() {
  sleep 1
  xdotool mousemove --window "$win" $(($1 + 5)) $(($2 + 5)); sleep 0.3
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
}
clickat() { point "$1" "$2"; xdotool click 1; sleep 0.8; }
press space space                      # banner, help screen
press 1 2                              # scheme menu, bar with typed section
typed 100; typed 20000; press n        # area, inertia, no hinge
clickat 300 300                        # node 1
clickat 600 300                        # node 2, element 1
point 620 320; press Return Return     # end of the chain, end of the bar input
press 7                                # supports at node 1: X, Y, rotation
point 300 300; press q; typed 1
point 300 300; press q; typed 2
point 300 300; press q; typed 3
press Return
press 8 1                              # nodal load at node 2
typed 0; typed -10; typed 0
point 600 300; press q; press Return
press Escape Escape                    # back to the main menu
press 2                                # analysis
sleep 1
press 4 1                              # file menu, save
typed mouse; press Return Escape       # name, title as it is, main menu
sleep 0.5
xs_close_yes
SESSION
xs_run session.sh
[ -f mouse.RMA ] || fail "mouse.RMA was not written"
t=t.txt
rma_table mouse.RMA > "$t"
expect_row "$t" C 0 0 2 1 3 1 1
x1=$(rma_value "$t" N 1 2); y1=$(rma_value "$t" N 1 3)
x2=$(rma_value "$t" N 2 2); y2=$(rma_value "$t" N 2 3)
[ "$y1" = "$y2" ] || fail "the two clicks on one screen row gave y $y1 and $y2"
L=$(awk -v a="$x1" -v b="$x2" 'BEGIN { printf "%.4f", b - a }')
awk -v l="$L" 'BEGIN { exit !(l > 100) }' || fail "the clicked bar is $L long"
read -r uy az ry rm m < <(awk -v l="$L" 'BEGIN {
  p = -10; e = 72000; i = 20000
  printf "%.6f %.7f %.4f %.4f %.4f\n", p * l^3 / (3 * e * i), p * l^2 / (2 * e * i), -p, -p * l, p * l / 2 }')
expect_row "$t" E 1 0.011 1 2 100 20000 0 10 - 1
# L is known from the file to the coordinates' one decimal (0.1 at most
# off): P L / 2 to 0.5, P L to 1, the deflection to 3 * 0.1 / L of itself,
# besides half a unit of the last printed place.
expect_near "element 1 mid moment" "$(rma_value "$t" E 1 8)" "$m" 0.6
expect_near "tip deflection" "$(rma_value "$t" N 2 8)" "$uy" 0.0006
expect_near "tip rotation" "$(rma_value "$t" N 2 9)" "$az" 0.00002
expect_row "$t" S 1 0.011 1 1 0 0
expect_row "$t" S 2 0.011 1 2 0 "$ry"
expect_near "rotation reaction" "$(rma_value "$t" S 3 5)" "$rm" 1.1
[ ! -e MAT.TMP ] || fail "MAT.TMP left behind after closing the window"
