# Zoom in and out by far more than a factor of 10^9 (PgUp and PgDn, 1.5 per
# press), pan far away in both states, a window zoom onto a single point,
# then B: the picture is the same as the fitted picture before all that, and
# the program ends normally within its time bound.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"
big_scheme big.RMA

repeat() {  # repeat N KEY: one `key` line with KEY N times
  local i line=key
  for ((i = 0; i < $1; i++)); do line+=" $2"; done
  echo "$line"
}
{
  echo "key Space Space"
  echo "key 4 2 Enter"
  echo "key Esc"
  echo "key B"
  echo "snap fitted.png"
  repeat 60 PageUp                       # 1.5^60 = 3.7e10 in
  repeat 100 Left; repeat 100 Up
  echo "snap in.png"
  repeat 200 PageDown                    # then 1.5^140 = 4.6e24 out of the start
  repeat 300 Right; repeat 300 Down
  echo "snap out.png"
  repeat 80 PageUp
  repeat 50 Left
  echo "key Z Space Space"               # window zoom: both corners on one point
  echo "snap point.png"
  echo "key B"
  echo "snap refitted.png"
  echo "key Esc"
} > zoom.txt
run_bounded 120 0 "$FRAMEPLAN" --script zoom.txt 2>frameplan.err
for p in in out point; do [ -s $p.png ] || fail "no picture $p"; done
cmp -s fitted.png refitted.png || fail "B after the zooming and panning does not give the fitted picture again"
echo ok
