# The largest scheme (100 nodes, 100 elements, 16 supports, loads on every
# node) loaded, analysed, saved and drawn in every window layout on a 640x480
# and on a 1x1 surface. The saved scheme equals the batch analysis of the
# same file; the pictures at 640x480 are the goldens.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/stress_lib.sh"
cd "$(e2e_tmpdir)"

big_scheme big.RMA
"$FRAMEPLAN" --analyse big.RMA -o batch.RMA 2>batch.err || fail "batch analysis: $(cat batch.err)"

for size in 640x480 1x1; do
  mkdir "$size"
  cp big.RMA "$size/"
  (
    cd "$size"
    big_session_script session.txt s_
    run_bounded 120 0 "$FRAMEPLAN" --script session.txt --size "$size" 2>frameplan.err
    cmp -s solved.RMA ../batch.RMA || fail "$size: the scheme saved after the analysis differs from the batch report"
    for p in one two four back; do
      [ "$(png_size s_$p.png)" = "$size" ] || fail "$size: snapshot $p is $(png_size s_$p.png)"
    done
    [ ! -e MAT.TMP ] || fail "$size: MAT.TMP left behind"
  ) || exit 1
done
for p in one two four back; do compare_golden 640x480/s_$p.png stress_big_$p.png; done
echo ok
