# Nothing a user owns is lost, tried as an unfriendly user would: runs in
# one directory at once, a user's own MAT.TMP, signals at random moments,
# outputs into a FIFO, a device and a full file system, oversized inputs,
# and a window session ended by a hang-up.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
W=$APP_DIR
BIG="$SRC/tests/fuzz/corpus/rma/big_100_nodes.RMA"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# Test library: "no unnamed files" (O_TMPFILE refused as an old file system
# would, logged to $SHIM_LOG) and slow writes of hidden or unnamed files in
# $SHIM_SLOW_DIR, so that a signal can be sent while a temporary exists.
cat > shim.c <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int refuse(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE || !getenv("SHIM_NO_TMPFILE")) return 0;
  const char* log = getenv("SHIM_LOG");
  if (log) { FILE* f = fopen(log, "a"); if (f) { fputs("O_TMPFILE refused\n", f); fclose(f); } }
  errno = EOPNOTSUPP;
  return 1;
}
int open(const char* p, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list a; va_start(a, flags); mode_t m = va_arg(a, mode_t); va_end(a);
  if (refuse(flags)) return -1;
  return real(p, flags, m);
}
int open64(const char* p, int flags, ...) {
  va_list a; va_start(a, flags); mode_t m = va_arg(a, mode_t); va_end(a);
  return open(p, flags, m);
}
ssize_t write(int fd, const void* b, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const char* dir = getenv("SHIM_SLOW_DIR");
  if (dir && *dir) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t k = readlink(link, path, sizeof path - 1);
    size_t d = strlen(dir);
    if (k > 0) {
      path[k] = 0;
      if (strncmp(path, dir, d) == 0 && path[d] == '/' && (path[d + 1] == '.' || path[d + 1] == '#'))
        usleep(1500000);
    }
  }
  return real(fd, b, n);
}
C
cc -shared -fPIC -O1 -o shim.so shim.c -ldl || fail "cannot build the test library"
SHIM=$W/shim.so

# Only the expected names in a directory: no MAT.TMP of ours, no temporary.
only_files() {  # only_files DIR NAME...
  local dir=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(ls -A "$dir" | sort)
  [ "$got" = "$want" ] || fail "$dir holds: $(echo $got), expected: $(echo $want)"
}

# ---------------------------------------------------------------- inputs
# Four spilling runs of their own: two 100-node schemes (loads differ) with
# the fewest blocks that take them, and two small ones with one block.
mkdir in
cp "$BIG" in/big1.RMA
awk 'NR >= 5 && NR <= 104 { $6 = $6 * 2 - 3 } { print }' "$BIG" > in/big2.RMA
cp "$SRC/examples/truss.RMA" in/truss.RMA
cp "$SRC/examples/portal_hinge.RMA" in/portal.RMA
blocks_for() { case $1 in big*) echo 176 ;; *) echo 1 ;; esac; }
names=(big1 big2 truss portal)

# Lone runs, one after the other, give the reference reports.
mkdir lone
for n in "${names[@]}"; do
  (cd lone && KALVORA_MATRIX_BLOCKS=$(blocks_for $n) "$FRAMEPLAN" --analyse "$W/in/$n.RMA" -o "$n.RMA") ||
    fail "lone run of $n failed"
done
cmp -s lone/big1.RMA lone/big2.RMA && fail "the two large schemes gave the same report"
only_files lone big1.RMA big2.RMA truss.RMA portal.RMA

# ------------------------------------------------ concurrent runs in one directory
concurrent() {  # concurrent COUNT ROUND: COUNT runs started together in one directory
  local count=$1 round=$2 dir="$W/together_$1_$2" i n pids=()
  mkdir "$dir"
  for ((i = 0; i < count; i++)); do
    n=${names[i % 4]}
    (cd "$dir" && KALVORA_MATRIX_BLOCKS=$(blocks_for $n) exec "$FRAMEPLAN" --analyse "$W/in/$n.RMA" -o "run$i.RMA") &
    pids+=($!)
  done
  for ((i = 0; i < count; i++)); do
    wait "${pids[i]}" || fail "run $i of $count together failed"
  done
  local expect=()
  for ((i = 0; i < count; i++)); do
    n=${names[i % 4]}
    cmp -s "$dir/run$i.RMA" "lone/$n.RMA" || fail "run $i of $count together ($n) differs from its lone run"
    expect+=("run$i.RMA")
  done
  only_files "$dir" "${expect[@]}"
}
for round in 1 2 3; do
  concurrent 2 $round
  concurrent 8 $round
done

# ------------------------------------------------------- a user's own MAT.TMP
for kind in file link dangling directory; do
  dir="$W/own_$kind"
  mkdir "$dir"
  echo "my notes" > "$dir/notes.txt"
  case $kind in
    file) echo "my own MAT.TMP" > "$dir/MAT.TMP" ;;
    link) ln -s notes.txt "$dir/MAT.TMP" ;;
    dangling) ln -s nowhere.txt "$dir/MAT.TMP" ;;
    directory) mkdir "$dir/MAT.TMP"; echo inside > "$dir/MAT.TMP/kept" ;;
  esac
  before=$(cd "$dir" && ls -lAR --time-style=+%s.%N . && cat notes.txt && { [ -d MAT.TMP ] || cat MAT.TMP 2>/dev/null || true; })
  (cd "$dir" && KALVORA_MATRIX_BLOCKS=176 "$FRAMEPLAN" --analyse "$W/in/big1.RMA" -o report.RMA) ||
    fail "$kind MAT.TMP: the run failed"
  cmp -s "$dir/report.RMA" lone/big1.RMA || fail "$kind MAT.TMP: the report differs from the lone run"
  rm "$dir/report.RMA"
  after=$(cd "$dir" && ls -lAR --time-style=+%s.%N . && cat notes.txt && { [ -d MAT.TMP ] || cat MAT.TMP 2>/dev/null || true; })
  [ "$before" = "$after" ] || fail "$kind MAT.TMP: the directory changed: $before // $after"
  [ ! -e "$dir/nowhere.txt" ] || fail "the dangling link's target was created"
done

# --------------------------------------------------- no unnamed files at hand
# The overflow file and the report then use fresh names, unlinked or renamed
# at once: the same results and nothing left.
mkdir oldfs
: > shim.log
(cd oldfs && SHIM_NO_TMPFILE=1 SHIM_LOG="$W/shim.log" LD_PRELOAD=$SHIM KALVORA_MATRIX_BLOCKS=176 \
  "$FRAMEPLAN_DYNAMIC" --analyse "$W/in/big1.RMA" -o out.RMA) || fail "the run without unnamed files failed"
[ -s shim.log ] || fail "the test library did not refuse the unnamed files"
cmp -s oldfs/out.RMA lone/big1.RMA || fail "the run without unnamed files gave another report"
only_files oldfs out.RMA

# -------------------------------------------------- signals at random moments
# SIGINT, SIGTERM and SIGKILL at moments from a fixed seed: no overflow file
# or temporary is left, and the earlier report is either intact or wholly
# replaced by the new one. Half of the runs have no unnamed files.
RANDOM=13
for ((i = 0; i < 24; i++)); do
  sig=(INT TERM KILL)
  s=${sig[i % 3]}
  dir="$W/signal_$i"
  mkdir "$dir"
  echo "earlier report" > "$dir/out.RMA"
  delay=$(printf '0.%03d' $((RANDOM % 60)))
  env=()
  program=$FRAMEPLAN
  ((i % 2)) && env=(SHIM_NO_TMPFILE=1 LD_PRELOAD=$SHIM) && program=$FRAMEPLAN_DYNAMIC
  # (a job started with & ignores SIGINT unless told otherwise)
  (cd "$dir" && exec env --default-signal=INT "${env[@]}" KALVORA_MATRIX_BLOCKS=176 "$program" --analyse "$W/in/big1.RMA" -o out.RMA 2>/dev/null) &
  pid=$!
  sleep "$delay"
  kill -$s $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  # Nothing can remove a named temporary after SIGKILL, nor a named overflow
  # file killed in the instant between its creation and its unlinking (seen
  # on a loaded machine); the unnamed ones leave nothing even then.
  [ $s = KILL ] && ((i % 2)) && rm -f "$dir"/.out.RMA.?????? "$dir"/.MAT.TMP.*
  only_files "$dir" out.RMA
  if ! cmp -s "$dir/out.RMA" lone/big1.RMA && [ "$(cat "$dir/out.RMA")" != "earlier report" ]; then
    fail "SIG$s after ${delay}s: the report is neither the earlier one nor the new one"
  fi
done

# A signal while the report's temporary exists (writes into it made slow):
# with unnamed files nothing ever shows in the directory; without them the
# temporary is removed. The earlier report stays either way.
for mode in unnamed named; do
  for s in INT TERM HUP; do
    dir="$W/slow_${mode}_$s"
    mkdir "$dir"
    echo "earlier report" > "$dir/out.RMA"
    env=(SHIM_SLOW_DIR="$dir" LD_PRELOAD=$SHIM)
    [ $mode = named ] && env+=(SHIM_NO_TMPFILE=1)
    (cd "$dir" && exec env --default-signal=INT "${env[@]}" "$FRAMEPLAN_DYNAMIC" --analyse "$W/in/truss.RMA" -o out.RMA 2>/dev/null) &
    pid=$!
    seen=""
    for ((t = 0; t < 100; t++)); do
      seen=$(ls -A "$dir" | grep -v '^out.RMA$' || true)
      [ -n "$seen" ] && break
      [ $mode = unnamed ] && ((t > 8)) && break
      sleep 0.01
    done
    if [ $mode = named ]; then
      [ -n "$seen" ] || fail "$mode $s: no temporary was ever seen (the test is not testing)"
    else
      [ -z "$seen" ] || fail "$mode $s: a temporary showed in the directory: $seen"
    fi
    kill -$s $pid
    set +e
    wait $pid
    code=$?
    set -e
    [ $code -ne 0 ] || fail "$mode $s: the interrupted run reported success"
    only_files "$dir" out.RMA
    [ "$(cat "$dir/out.RMA")" = "earlier report" ] || fail "$mode $s: the earlier report was changed"
  done
done

# ---------------------------------------------- outputs that are not files
# A FIFO read by another process gets the whole report, and stays a FIFO.
mkfifo out.fifo
cat out.fifo > fifo_read.RMA &
reader=$!
"$FRAMEPLAN" --analyse in/truss.RMA -o out.fifo || fail "-o FIFO failed"
wait $reader
[ -p out.fifo ] || fail "the FIFO was replaced"
cmp -s fifo_read.RMA lone/truss.RMA || fail "the reader of the FIFO did not get the report"
# Devices and a full file system in a private mount namespace (a tmpfs of
# its own with its own device nodes): the machine's /dev is never touched.
mkdir probe
if unshare -m sh -c 'mount -t tmpfs tmpfs "$1" && mknod "$1/n" c 1 3 && echo x > "$1/n"' - "$W/probe" 2>/dev/null; then
  rmdir probe
  # /dev/stdout into a pipe: written in place, the pipe gets the report, and
  # the link stays (a /dev of its own, holding only that link).
  unshare -m bash -c 'mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout &&
    { "$1" --analyse in/truss.RMA -o /dev/stdout | cat > piped.RMA; } && [ -L /dev/stdout ]' - "$FRAMEPLAN" ||
    fail "-o /dev/stdout into a pipe failed or replaced the link"
  cmp -s piped.RMA lone/truss.RMA || fail "the pipe did not get the report through /dev/stdout"

  cat > ns.sh <<'SH'
set -eu
W=$1; FRAMEPLAN=$2; HOUSEVIEW=$3; SRC=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$W/ns"
mount -t tmpfs -o size=1m tmpfs "$W/ns"
mknod "$W/ns/null" c 1 3
mknod "$W/ns/full" c 1 7
"$FRAMEPLAN" --analyse "$W/in/truss.RMA" -o "$W/ns/null" || fail "-o null device failed"
[ -c "$W/ns/null" ] || fail "the null device was replaced"
set +e
"$FRAMEPLAN" --analyse "$W/in/truss.RMA" -o "$W/ns/full" 2> "$W/ns_full.err"
code=$?
set -e
[ $code -eq 4 ] || fail "-o full device: exit code $code, expected 4"
[ -c "$W/ns/full" ] || fail "the full device was removed"
grep -q "No space" "$W/ns_full.err" || fail "no reason for the full device: $(cat "$W/ns_full.err")"

# A small full file system: the earlier report, picture and plotter file
# stay as they were, nothing else is left there.
mkdir "$W/ns/disk"
mount -t tmpfs -o size=64k tmpfs "$W/ns/disk"
echo "earlier report" > "$W/ns/disk/out.RMA"
printf 'earlier picture' > "$W/ns/disk/pic.png"
cp "$SRC/examples/corner.TBB" "$W/ns/disk/corner.TBB"
dd if=/dev/zero of="$W/ns/disk/filler" bs=4k 2>/dev/null || true
set +e
"$FRAMEPLAN" --analyse "$W/in/big1.RMA" -o "$W/ns/disk/out.RMA" 2>/dev/null
code=$?
set -e
[ $code -eq 4 ] || fail "report on a full disk: exit code $code, expected 4"
[ "$(cat "$W/ns/disk/out.RMA")" = "earlier report" ] || fail "the failed report replaced the earlier one"
printf 'snap %s\nsnap %s\n' "$W/ns/disk/pic.png" "$W/ns/full" > "$W/ns_snap.txt"
set +e
"$FRAMEPLAN" --script "$W/ns_snap.txt" 2>/dev/null
code=$?
set -e
[ $code -eq 5 ] || fail "snap on a full disk: exit code $code, expected 5"
[ "$(cat "$W/ns/disk/pic.png")" = "earlier picture" ] || fail "the failed snap lost the earlier picture"
printf 'snap %s\n' "$W/ns/full" > "$W/ns_snap.txt"
set +e
"$FRAMEPLAN" --script "$W/ns_snap.txt" 2>/dev/null
code=$?
set -e
[ $code -eq 5 ] || fail "snap to the full device: exit code $code, expected 5"
[ -c "$W/ns/full" ] || fail "snap removed the full device"
set +e
SDL_VIDEODRIVER=offscreen "$HOUSEVIEW" --render "$W/ns/disk/corner.TBB" --out "$W/ns/disk/pic.png" 2>/dev/null
code=$?
set -e
[ $code -ne 0 ] || fail "houseview on a full disk reported success"
[ "$(cat "$W/ns/disk/pic.png")" = "earlier picture" ] || fail "houseview's failed picture lost the earlier one"
set +e
SDL_VIDEODRIVER=offscreen "$HOUSEVIEW" --render "$W/ns/disk/corner.TBB" --out "$W/ns/full" 2>/dev/null
code=$?
set -e
[ $code -ne 0 ] || fail "houseview into the full device reported success"
[ -c "$W/ns/full" ] || fail "houseview removed the full device"
rm "$W/ns/disk/filler"
left=$(ls -A "$W/ns/disk" | sort | tr '\n' ' ')
[ "$left" = "corner.TBB out.RMA pic.png " ] || fail "the full disk holds: $left"
SH
  unshare -m bash ns.sh "$W" "$FRAMEPLAN" "$HOUSEVIEW" "$SRC" || fail "in the private mount namespace"
else
  rmdir probe
  echo "SKIP: no private mount namespace with a tmpfs and device nodes here: /dev/stdout, devices and the full file system not tried"
fi

# houseview refuses to draw over its own model, by any name.
cp "$SRC/examples/corner.TBB" m.TBB
ln m.TBB hard.png
cp m.TBB m.keep
for out in m.TBB ./m.TBB "$W/m.TBB" hard.png; do
  set +e
  SDL_VIDEODRIVER=offscreen "$HOUSEVIEW" --render m.TBB --out "$out" 2>hv.err
  code=$?
  set -e
  [ $code -ne 0 ] || fail "houseview drew over its model as $out"
  grep -q "файл модели" hv.err || fail "no reason for --out $out: $(cat hv.err)"
  cmp -s m.TBB m.keep || fail "the model was changed through --out $out"
done

# ---------------------------------------------------------- oversized inputs
# Refused at once, whatever their size, without reading them into memory.
truncate -s 2G sparse.RMA
truncate -s 2G sparse.TBB
head -c 70000 /dev/zero > zeros.TBB
mkdir adir
# The address sanitizer's shadow memory alone is more than the bound.
asan=0
nm -C "$FRAMEPLAN" 2>/dev/null | grep -q __asan_init && asan=1
quick() {  # quick CODE WORD CMD...: exit CODE within a second, under 50 MB, message with WORD
  local want=$1 word=$2; shift 2
  local start end code kb
  start=$(date +%s%N)
  set +e
  /usr/bin/time -f %M -o mem.txt "$@" > /dev/null 2> quick.err
  code=$?
  set -e
  end=$(date +%s%N)
  kb=$(tail -n 1 mem.txt)
  [ $code -eq $want ] || { cat quick.err >&2; fail "exit code $code, expected $want: $*"; }
  (((end - start) / 1000000 < 1000)) || fail "took $(((end - start) / 1000000)) ms: $*"
  ((kb < 50000 || asan)) || fail "used $kb KB: $*"
  grep -q -- "$word" quick.err || fail "no \"$word\" in the message: $(cat quick.err)"
}
quick 3 "16 МБ" "$FRAMEPLAN" --analyse sparse.RMA
quick 3 "64 КБ" "$FRAMEPLAN" --analyse /dev/zero
quick 4 "16 MiB" "$FRAMEPLAN" --script sparse.RMA
quick 4 "line 1: longer than 64 KiB" "$FRAMEPLAN" --script /dev/zero
quick 4 "directory" "$FRAMEPLAN" --script adir
quick 4 "at most 4096" "$FRAMEPLAN" --script /dev/null --size 16384x16384
quick 2 "не более 4096" "$HOUSEVIEW" --render m.TBB --out x.png --size 16384x16384
quick 1 "64 МБ" env SDL_VIDEODRIVER=offscreen "$HOUSEVIEW" --render sparse.TBB --out x.png
quick 1 "строка 1: строка длиннее 64 КБ" env SDL_VIDEODRIVER=offscreen "$HOUSEVIEW" --render zeros.TBB --out x.png

# ------------------------------------------------- a window session hung up
# The same edit (a node load) is made twice: once saved, once ended by a
# hang-up or SIGTERM, whose recovery file must read back to the same scheme.
mkdir session && cd session
portal_rma portal.RMA
edit() {
  echo "key Space Space"
  echo "key 4 2 Enter"          # load the first file of the chooser
  echo "key 0"
  echo "key Esc 3"              # results menu
  echo "key 7 H Q"              # node query, the nearest node
  echo "key 5"                  # its load PY
  echo "text -7.5"
  echo "key Enter"
  echo "key Esc Esc Esc"        # back to the main menu
}
{
  edit
  echo "key 4 1"
  backspaces 6
  echo "text expected"
  echo "key Enter Enter Esc Esc"
} > save.txt
# (saved in a directory of its own: the chooser shows the same first file)
mkdir saved
(cd saved && portal_rma portal.RMA && expect_frameplan 0 ../save.txt) || exit 1
mv saved/expected.RMA "$W/expected.RMA"
rm -r saved
cmp -s "$W/expected.RMA" portal.RMA && fail "the edit changed nothing"

before_kill() { :; }
hangup() {  # hangup SIGNAL SCRIPT: runs SCRIPT up to its hold, then signals
  rm -f ready.png
  "$FRAMEPLAN" --script "$2" 2> hangup.err &
  local pid=$! t
  for ((t = 0; t < 200; t++)); do
    [ -e ready.png ] && break
    sleep 0.05
  done
  before_kill
  [ -e ready.png ] || { kill $pid 2>/dev/null; cat hangup.err >&2; fail "the session did not reach its hold"; }
  kill -"$1" $pid
  set +e
  wait $pid
  code=$?
  set -e
}
{ edit; echo "snap ready.png"; echo "hold"; } > edited.txt
{ echo "key Space Space"; echo "snap ready.png"; echo "hold"; } > unchanged.txt

hangup HUP edited.txt
[ $code -ne 0 ] || fail "the hung-up session ended with exit code 0"
[ -f RECOVER.RMA ] || fail "no RECOVER.RMA after a hang-up: $(cat hangup.err)"
grep -q "$PWD/RECOVER.RMA" hangup.err || fail "the recovery file was not named: $(cat hangup.err)"
cmp -s RECOVER.RMA "$W/expected.RMA" || fail "RECOVER.RMA is not the edited scheme"
only_files . portal.RMA RECOVER.RMA save.txt edited.txt unchanged.txt hangup.err ready.png

# A recovery file of that name already there (made while the session holds)
# is kept, and the scheme goes to a name of its own.
mkdir second
cp portal.RMA edited.txt second/
cd second
before_kill() { echo "the user's own file" > RECOVER.RMA; }
hangup TERM edited.txt
before_kill() { :; }
[ $code -ne 0 ] || fail "the session ended by SIGTERM ended with exit code 0"
[ "$(cat RECOVER.RMA)" = "the user's own file" ] || fail "an existing RECOVER.RMA was changed"
[ -f RECOVER1.RMA ] || fail "no RECOVER1.RMA beside the existing RECOVER.RMA: $(cat hangup.err)"
cmp -s RECOVER1.RMA "$W/expected.RMA" || fail "RECOVER1.RMA is not the edited scheme"
cd ..

# An unchanged session writes none.
hangup HUP unchanged.txt
[ $code -ne 0 ] || fail "the hung-up unchanged session ended with exit code 0"
[ ! -e RECOVER1.RMA ] || fail "an unchanged session wrote a recovery file"

# The recovery file loads like any scheme, and the next start says it is there.
{
  moves 12
  echo "snap banner.png"
  echo "key Space Space"
  echo "key 4 2 Enter"          # the chooser's first file: RECOVER.RMA
  echo "key 0"
  echo "key Esc 4 1"
  backspaces 12
  echo "text reloaded"
  echo "key Enter Enter Esc Esc"
} > reload.txt
expect_frameplan 0 reload.txt
compare_golden banner.png app_banner_recovery.png
cmp -s reloaded.RMA "$W/expected.RMA" || fail "the recovery file did not read back to the same scheme"

# An edit smaller than the report's decimals (PY 0 -> 0.04, PY -> -7.456) is
# a change, and the recovery file holds it exactly.
for value in 0.04 -7.456; do
  mkdir "small$value"
  cp portal.RMA "small$value/"
  (
    cd "small$value"
    sed "s/^text -7.5$/text $value/" ../edited.txt > small.txt
    hangup TERM small.txt
    [ -f RECOVER.RMA ] || fail "PY $value: no recovery file: $(cat hangup.err)"
    [ "$(sed -n 5p RECOVER.RMA | awk '{print $5}')" = "$value" ] ||
      fail "PY $value: the recovery file holds $(sed -n 5p RECOVER.RMA | tr -d '\r')"
  ) || exit 1
done

# A start folder that takes no file (nobody's session in a folder of root's):
# the scheme goes to the state folder, and the message names it.
if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$FRAMEPLAN"; then
  mkdir -p locked state
  cp portal.RMA edited.txt locked/
  chown 65534:65534 state
  chmod 755 "$W" "$W/session" locked . && chmod 644 locked/*
  chmod 555 locked
  (
    cd locked
    sed 's#^snap ready.png$#snap ../state/ready.png#' edited.txt > ../state/edited.txt
    HOME=/nonexistent XDG_STATE_HOME="$(cd ../state && pwd)" \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$FRAMEPLAN" --script ../state/edited.txt 2> ../state/hangup.err &
    pid=$!
    for ((t = 0; t < 200; t++)); do [ -e ../state/ready.png ] && break; sleep 0.05; done
    [ -e ../state/ready.png ] || { kill $pid; cat ../state/hangup.err >&2; fail "the locked session did not reach its hold"; }
    kill -TERM $pid
    wait $pid || true
  ) || exit 1
  [ -z "$(ls locked | grep -i recover)" ] || fail "a recovery file appeared in the locked folder"
  [ -f state/kalvora/RECOVER.RMA ] || fail "no recovery file in the state folder: $(cat state/hangup.err)"
  grep -q "state/kalvora/RECOVER.RMA" state/hangup.err || fail "the state folder's file was not named: $(cat state/hangup.err)"
  cmp -s state/kalvora/RECOVER.RMA "$W/expected.RMA" || fail "the state folder's file is not the edited scheme"
else
  echo "SKIP: not root: the start folder that takes no file was not tried"
fi
echo ok
