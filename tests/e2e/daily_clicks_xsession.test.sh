# Two quick clicks in node input in a real window under Xvfb, each sent as
# `xdotool mousemove ... click 1` with no pause between the move and the
# click: two nodes, each where its click was, the same nodes as the headless
# run of the same clicks at the same window size gives.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
source "$SRC/tests/e2e/input_check.sh"
source "$SRC/tests/e2e/xsession_lib.sh"
xs_require
app_workdir

cat > session.sh <<'SESSION'
set -euo pipefail
source "$XS_LIB"
xs_start
press space space 1 1          # banner, help, scheme menu, node input
sleep 0.5
xdotool mousemove --window "$win" 300 200 click 1 mousemove --window "$win" 500 200 click 1
sleep 0.5
press Return Escape 4 1        # end node input, main menu, file menu, save
xdotool type --delay 100 xclicks
press Return Return Escape
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "${WIDTH}x${HEIGHT}" > size.txt
xs_close_yes
SESSION
xs_run session.sh
[ -f xclicks.RMA ] || fail "xclicks.RMA was not written"
printf '%s\n' "key Enter Enter" "key 1 1" "click 300 200" "click 500 200" "key Enter Esc" \
  "key 4 1" "text hclicks" "key Enter Enter Esc" "key Esc" > clicks.txt
"$FRAMEPLAN" --script clicks.txt --size "$(cat size.txt)" > /dev/null 2>&1 || fail "the headless run failed"
rma_table xclicks.RMA > x.txt
rma_table hclicks.RMA > h.txt
expect_row x.txt C 0 0 2 0 0 1 1
grep '^N' h.txt > hn.txt
grep '^N' x.txt > xn.txt
diff -u hn.txt xn.txt || fail "the window's nodes are not where the clicks were"
[ "$(rma_value x.txt N 1 2)" != "$(rma_value x.txt N 2 2)" ] || fail "both clicks made a node at the same point"
