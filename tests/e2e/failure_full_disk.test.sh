# A full disk under the save, the plotter output and MAT.TMP. Every write
# into one directory fails with ENOSPC (a small library preloaded into the
# program injects the failure, so the test runs anywhere, also as root).
# Each fault is reported, the previous file of that name is unchanged, no
# temporary file is left, and the scheme in memory still saves elsewhere.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir

cat > fullfs.c <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* True when fd is a file inside $KALVORA_FULL_DIR. */
static int full(int fd) {
  const char* dir = getenv("KALVORA_FULL_DIR");
  char link[64], path[PATH_MAX];
  if (!dir || !*dir) return 0;
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  size_t d = strlen(dir);
  return strncmp(path, dir, d) == 0 && path[d] == '/';
}
ssize_t write(int fd, const void* b, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (n > 0 && full(fd)) { errno = ENOSPC; return -1; }
  return real(fd, b, n);
}
ssize_t pwrite(int fd, const void* b, size_t n, off_t o) {
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  if (n > 0 && full(fd)) { errno = ENOSPC; return -1; }
  return real(fd, b, n, o);
}
ssize_t pwrite64(int fd, const void* b, size_t n, off_t o) { return pwrite(fd, b, n, o); }
ssize_t writev(int fd, const struct iovec* v, int c) {
  static ssize_t (*real)(int, const struct iovec*, int);
  if (!real) real = (ssize_t (*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
  if (full(fd)) { errno = ENOSPC; return -1; }
  return real(fd, v, c);
}
C
cc -shared -fPIC -O1 -o fullfs.so fullfs.c -ldl || fail "cannot build the write-failure library"
SHIM=$PWD/fullfs.so
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir full
export KALVORA_FULL_DIR=$PWD/full
run_full() {  # run_full CODE SCRIPT: frameplan with the failing directory
  local want=$1 script=$2 got
  set +e
  LD_PRELOAD=$SHIM timeout 60 "$FRAMEPLAN_DYNAMIC" --script "$script" 2>frameplan.err
  got=$?
  set -e
  ! grep -q "cannot be preloaded" frameplan.err || fail "the write-failure library was not loaded"
  [ "$got" -eq "$want" ] || { cat frameplan.err >&2; fail "exit code $got, expected $want ($script)"; }
}

# The library really fails writes there, and only there.
echo old > full/x.RMA
echo new > new.txt
if LD_PRELOAD=$SHIM cat new.txt >> full/x.RMA 2>/dev/null; then
  fail "a write into the full directory succeeded"
fi
LD_PRELOAD=$SHIM cat new.txt > elsewhere.txt || fail "a write elsewhere failed"
[ "$(cat elsewhere.txt)" = new ] || fail "a write elsewhere was lost"
[ "$(cat full/x.RMA)" = old ] || fail "the full directory's file changed"

cp "$SRC/examples/portal_hinge.RMA" portal.RMA
echo old > full/p.UGF
{
  echo "key Space Space"
  echo "key 4 2 Enter"          # load the portal
  echo "key 0"
  echo "key 1"                  # save as full/x: the disk is full
  backspaces 12
  echo "text full/x"
  echo "key Enter Enter"
  echo "snap save_full.png"
  echo "key Space"
  echo "key 4"                  # plotter output into full/p
  echo "text full/p"
  echo "key Enter Enter"
  echo "snap plot_full.png"
  echo "key Space"
  echo "key 1"                  # the scheme saves elsewhere
  backspaces 12
  echo "text good"
  echo "key Enter Enter"
  echo "key 4"
  echo "text goodplot"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > save.txt
run_full 0 save.txt
[ "$(cat full/x.RMA)" = old ] || fail "the failed save changed the previous file"
[ "$(cat full/p.UGF)" = old ] || fail "the failed plotter output changed the previous file"
[ "$(ls -A full | sort | tr '\n' ' ')" = "p.UGF x.RMA " ] || fail "files left in the full directory: $(ls -A full)"
cmp -s good.RMA portal.RMA || fail "the scheme saved after the failures differs from the one loaded"
[ -s goodplot.UGF ] || fail "no plotter file after the failure"
compare_golden save_full.png failure_save_full.png
compare_golden plot_full.png failure_plot_full.png

# MAT.TMP on the full disk: one block in memory, so the truss spills into
# the file; the analysis stops with the write error and the scheme, as it
# was loaded, saves elsewhere.
mkdir full/run
cp "$SRC/examples/truss.RMA" full/run/truss.RMA   # written before the disk is "full"
cd full/run
{
  echo "key Space Space"
  echo "key 4 2 Enter"
  echo "key 0"
  echo "key Esc 2"
  moves 400
  echo "snap $APP_DIR/mat_full.png"  # the picture outside the full disk
  echo "key Enter"
  echo "key 4 1"
  backspaces 12
  echo "text $APP_DIR/mat_saved"
  echo "key Enter Enter"
  echo "key Esc Esc"
} > "$APP_DIR/mat.txt"
KALVORA_MATRIX_BLOCKS=1 run_full 0 "$APP_DIR/mat.txt"
cd "$APP_DIR"
[ -s mat_saved.RMA ] || fail "the scheme did not save after the MAT.TMP failure"
# Geometry, sections, loads and supports as loaded; the result columns are
# cleared by the stopped analysis, as no valid results exist then.
strip_results() {
  iconv -f CP866 -t UTF-8 "$1" | awk '
    /^ Узел +X/ { t = "node"; print; next }
    /^ Элемент +Узлы/ { t = "element"; print; next }
    /^ Опора +Узел/ { t = "support"; print; next }
    /^ Материал +Модуль/ { t = ""; print; next }
    t == "node" { print $1, $2, $3, $4, $5, $6; next }     # X Y PX PY MZ
    t == "element" { print $1, $2, $3, $4, $5, $9; next }  # nodes F J material
    t == "support" { print $1, $2, $3, $4; next }          # node direction shift
    { print }'
}
diff <(strip_results mat_saved.RMA) <(strip_results "$SRC/examples/truss.RMA") >&2 ||
  fail "the scheme in memory changed through the failed analysis"
[ ! -e full/run/MAT.TMP ] || fail "MAT.TMP left behind"
compare_golden mat_full.png failure_mat_full.png

# MAT.TMP cannot be created at all (the current directory is gone): a scheme
# that fits in memory is still analysed, one that must spill is refused with
# the message, and the report file is left alone.
mkdir gone
cp "$SRC/examples/truss.RMA" truss.RMA
echo old > refused.RMA
(
  cd gone && rmdir "$APP_DIR/gone"
  "$FRAMEPLAN" --analyse "$APP_DIR/truss.RMA" -o "$APP_DIR/fits.RMA" 2>"$APP_DIR/fits.err" ||
    fail "without MAT.TMP the truss in memory failed: $(cat "$APP_DIR/fits.err")"
  set +e
  KALVORA_MATRIX_BLOCKS=1 "$FRAMEPLAN" --analyse "$APP_DIR/truss.RMA" -o "$APP_DIR/refused.RMA" 2>"$APP_DIR/spill.err"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "a spilling analysis without MAT.TMP succeeded"
) || exit 1
cmp -s fits.RMA truss.RMA || fail "the analysis without MAT.TMP gave other results"
grep -q "MAT.TMP не создан" spill.err || fail "no message for the missing MAT.TMP: $(cat spill.err)"
[ "$(cat refused.RMA)" = old ] || fail "the refused analysis replaced the report file"
echo ok
