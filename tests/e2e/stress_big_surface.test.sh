# The largest scheme analysed, saved and drawn in every window layout on a
# 3840x2160 surface, within a time bound.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"

big_scheme big.RMA
"$FRAMEPLAN" --analyse big.RMA -o batch.RMA 2>batch.err || fail "batch analysis: $(cat batch.err)"
mkdir run && cp big.RMA run/ && cd run
big_session_script session.txt s_
run_bounded 280 0 "$FRAMEPLAN" --script session.txt --size 3840x2160 2>frameplan.err
cmp -s solved.RMA ../batch.RMA || fail "the scheme saved after the analysis differs from the batch report"
for p in one two four back; do
  [ "$(png_size s_$p.png)" = 3840x2160 ] || fail "snapshot $p is $(png_size s_$p.png)"
done
# The four-window picture has the scheme in every window: far from one colour.
[ "$(stat -c %s s_four.png)" -gt 20000 ] || fail "the four-window picture is nearly empty"
echo ok
