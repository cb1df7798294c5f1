# Outputs that must not replace what they should not, for both programs:
# an output naming an input or another output is refused; our own standard
# output or error is written through (an appending log keeps its lines);
# a replaced file keeps its owner, group, permissions and other names; links
# are followed; temporaries never take a user's file and never stay behind;
# a reader that leaves early is an output error with a message.
source "$SRC/tests/e2e/lib.sh"
W=$(e2e_tmpdir)
chmod 755 "$W"
umask 022
cd "$W"
export SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
cp "$SRC/examples/truss.RMA" in.RMA
cp "$SRC/examples/corner.TBB" m.TBB
cp "$SRC/tests/fuzz/corpus/rma/big_100_nodes.RMA" big.RMA
"$FRAMEPLAN" --analyse in.RMA -o ref.RMA || fail "the reference report failed"
"$HOUSEVIEW" --render m.TBB --out ref.png || fail "the reference picture failed"
chmod 644 in.RMA m.TBB ref.RMA ref.png

# out PROGRAM TARGET: the command that writes one output to TARGET, and the
# reference content it must leave there.
out() {
  case $1 in
    frameplan) CMD=("$FRAMEPLAN" --analyse "$W/in.RMA" -o "$2") REF=$W/ref.RMA ;;
    houseview) CMD=("$HOUSEVIEW" --render "$W/m.TBB" --out "$2") REF=$W/ref.png ;;
  esac
}
# Everything in a folder, names, kinds, owners, modes, inodes and contents.
snapshot() { (cd "$1" && ls -lAi --time-style=+ . && find . -type f -exec md5sum {} + | sort); }

as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
nobody_ok=0
if [ "$(id -u)" = 0 ] && "${as_nobody[@]}" test -x "$FRAMEPLAN" && "${as_nobody[@]}" test -x "$HOUSEVIEW"; then
  nobody_ok=1
else
  echo "SKIP: not root, or nobody cannot run the programs here: the cases as nobody and with other owners not tried"
fi

# ------------------------------------------------------------ refusals
# program|arguments (in a folder with in.RMA, m.TBB and the links below)|words of the message
cat > refused.txt <<'CASES'
frameplan|--analyse in.RMA --json in.RMA|--json in.RMA is the input file
frameplan|--analyse in.RMA -o in-link.RMA|-o in-link.RMA is the input file
frameplan|--analyse in-link.RMA --plot in-hard.svg|--plot in-hard.svg is the input file
frameplan|--analyse in.RMA -o x.RMA --json ./x.RMA|are one file
frameplan|--analyse in.RMA -o x.RMA --json sub/up/x.RMA --plot x.svg|are one file
frameplan|--analyse in.RMA --json p.svg --plot p.svg|are one file
frameplan|--analyse in.RMA -o /dev/stdout --json /dev/stdout|-o /dev/stdout and --json /dev/stdout are one file
frameplan|--analyse in.RMA -o - --json /dev/stdout|standard output and --json /dev/stdout are one file
frameplan|--analyse in.RMA --json -o|option --json needs a value, not the option -o
frameplan|--analyse in.RMA -o --help|option -o needs a value, not the option --help
frameplan|--analyse --json x.json|option --analyse needs a value, not the option --json
houseview|--render m.TBB --out a.png --out b.png|option --out given twice
houseview|--render m.TBB --out m-link.png|это сам файл модели
houseview|--render m.TBB --out m-hard.png|это сам файл модели
houseview|--render m.TBB --out --size 64x64|option --out needs a value, not the option --size
CASES
while IFS='|' read -r program args words; do
  rm -rf r && mkdir r && cd r
  cp ../in.RMA ../m.TBB .
  ln -s in.RMA in-link.RMA
  ln in.RMA in-hard.svg
  ln -s m.TBB m-link.png
  ln m.TBB m-hard.png
  mkdir sub && ln -s .. sub/up
  before=$(snapshot .)
  prog=$FRAMEPLAN
  [ "$program" = houseview ] && prog=$HOUSEVIEW
  set +e
  # shellcheck disable=SC2086
  "$prog" $args > out.txt 2> err.txt
  code=$?
  set -e
  [ $code -eq 2 ] || fail "$program $args: exit code $code, expected 2: $(cat err.txt)"
  grep -qF -- "$words" err.txt || fail "$program $args: no \"$words\" in: $(cat err.txt)"
  [ ! -s out.txt ] || fail "$program $args: wrote to standard output"
  rm out.txt err.txt
  [ "$(snapshot .)" = "$before" ] || fail "$program $args: the folder changed"
  cd ..
done < refused.txt
# Standard output that is the input file (appending to it) is refused too.
cp in.RMA app.RMA
set +e
"$FRAMEPLAN" --analyse app.RMA >> app.RMA 2> err.txt
code=$?
set -e
[ $code -eq 2 ] && grep -q "standard output is the input file" err.txt || fail "report appended to its input: $code $(cat err.txt)"
cmp -s app.RMA in.RMA || fail "the input was changed through standard output"

# ---------------------------------------------------- our own streams
# An output named by a path to our own standard output or error goes
# through that descriptor: the log's earlier lines stay.
for program in frameplan houseview; do
  for way in /dev/stdout /dev/stderr /dev/fd/1 log-by-name; do
    printf 'earlier line\n' > log
    target=$way
    [ $way = log-by-name ] && target=log
    out $program "$target"
    case $way in
      /dev/stderr) "${CMD[@]}" 2>> log ;;
      *) "${CMD[@]}" >> log ;;
    esac || fail "$program to $way >> log failed"
    { printf 'earlier line\n'; cat "$REF"; } | cmp -s - log || fail "$program to $way >> log: the log is not its earlier line and the output"
  done
done

# ---------------------------------------------------- files replaced
# The setup runs in a fresh folder d/ (LONG: a name of 250 characters; $$:
# the PID the program then gets, as it is started by exec), then the
# program writes its output to the target.
# what|setup|as|target|file reached|owner|mode|in place|names left in that file's folder (PID, LONG)
cat > files.txt <<'CASES'
another owner's file|echo earlier > f && chown 65534:65534 f && chmod 640 f|root|f|f|65534:65534|640|no|f
another group, set-group-ID|echo earlier > f && chown 0:65534 f && chmod 2754 f|root|f|f|0:65534|2754|no|f
second hard link|echo earlier > f && ln f g|root|g|f|0:0|644|yes|f g
dangling link|ln -s made.out link|root|link|made.out|0:0|644|no|link made.out
chain of links|mkdir ../e && echo earlier > ../e/f && chmod 600 ../e/f && ln -s ../e/f l1 && ln -s l1 l2|root|l2|../e/f|0:0|600|no|f
name of 250 characters|echo earlier > $LONG|root|LONG|LONG|0:0|644|no|LONG
new name of 250 characters|:|root|LONG|LONG|0:0|644|no|LONG
user's files named like temporaries|echo earlier > f && echo mine > .f.$$ && echo mine > .f.$$.1|root|f|f|0:0|644|no|.f.PID .f.PID.1 f
a group nobody is not in|chown 65534:65534 . && echo earlier > f && chown 65534:0 f && chmod 664 f|nobody|f|f|65534:0|664|yes|f
a folder nobody may not write|echo earlier > f && chmod 666 f|nobody|f|f|0:0|666|yes|f
sticky folder, another owner's file|chmod 1777 . && echo earlier > f && chmod 666 f|nobody|f|f|0:0|666|yes|f
CASES
LONG=$(printf 'n%.0s' $(seq 250))
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: not root: the replaced files (other owners) not tried"
  : > files.txt
fi
while IFS='|' read -r what setup user target reached owner mode inplace names; do
  [ $user = nobody ] && [ $nobody_ok = 0 ] && continue
  target=${target//LONG/$LONG} reached=${reached//LONG/$LONG}
  for program in frameplan houseview; do
    rm -rf c && mkdir c c/d && chmod 755 c c/d && cd c/d
    out $program "$target"
    run=("${CMD[@]}")
    [ $user = nobody ] && run=("${as_nobody[@]}" "${CMD[@]}")
    set +e
    LONG=$LONG REACHED=$reached bash -ec "$setup"'
      inode=$(stat -c %i "$REACHED" 2> /dev/null || echo none)
      echo $$ > ../pid; echo $inode > ../inode
      exec "$@" 2> ../err' - "${run[@]}"
    code=$?
    set -e
    [ $code -eq 0 ] || fail "$what ($program): exit code $code: $(cat ../err 2>/dev/null)"
    cmp -s "$reached" "$REF" || fail "$what ($program): $reached does not hold the output"
    [ "$(stat -c %u:%g "$reached")" = "$owner" ] || fail "$what ($program): owner $(stat -c %u:%g "$reached"), expected $owner"
    [ "$(stat -c %a "$reached")" = "$mode" ] || fail "$what ($program): mode $(stat -c %a "$reached"), expected $mode"
    if [ $inplace = yes ]; then
      [ "$(stat -c %i "$reached")" = "$(cat ../inode)" ] || fail "$what ($program): not written in place"
    fi
    for n in $(ls -A); do
      [ -L "$n" ] || [ "$(stat -c %h "$n")" -lt 2 ] || cmp -s "$n" "$REF" || fail "$what ($program): the hard link $n was split"
      [[ $n != .f.* ]] || [ "$(cat "$n")" = mine ] || fail "$what ($program): the user's $n was changed"
    done
    want=${names//PID/$(cat ../pid)}
    want=$(echo "${want//LONG/$LONG}" | tr ' ' '\n' | sort)
    got=$(ls -A "$(dirname "$reached")" | sort)
    [ "$got" = "$want" ] || fail "$what ($program): the folder holds $(echo $got), expected $(echo $want)"
    cd "$W"
  done
done < files.txt

# -------------------------------------------------------- broken pipes
# The reader of standard output has gone before anything is written (the
# program starts only once it has): an output error, with a message.
mkfifo go
for program in frameplan houseview; do
  out $program /dev/stdout
  want=4
  [ $program = houseview ] && want=3
  { read -r _ < go; set +e; "${CMD[@]}" 2> pipe.err; echo $? > pipe.code; } | { exec 0<&-; echo > go; }
  [ "$(cat pipe.code)" = $want ] || fail "$program into a closed pipe: exit code $(cat pipe.code), expected $want"
  grep -q "Broken pipe" pipe.err || fail "$program into a closed pipe: no message: $(cat pipe.err)"
done
{ read -r _ < go; set +e; "$FRAMEPLAN" --analyse in.RMA 2> pipe.err; echo $? > pipe.code; } | { exec 0<&-; echo > go; }
[ "$(cat pipe.code)" = 4 ] || fail "the report into a closed pipe: exit code $(cat pipe.code), expected 4"

# ------------------------------------- a rename refused, no unnamed files
# Test library: O_TMPFILE refused (an old file system) and rename refused
# (as a sticky folder refuses it): the named temporary is removed and the
# file is written in place instead; nothing is left beside it.
cat > shim.c <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
int open(const char* p, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list a; va_start(a, flags); mode_t m = va_arg(a, mode_t); va_end(a);
  if ((flags & O_TMPFILE) == O_TMPFILE) { errno = EOPNOTSUPP; return -1; }
  return real(p, flags, m);
}
int open64(const char* p, int flags, ...) {
  va_list a; va_start(a, flags); mode_t m = va_arg(a, mode_t); va_end(a);
  return open(p, flags, m);
}
int rename(const char* from, const char* to) { (void)from; (void)to; errno = EPERM; return -1; }
C
cc -shared -fPIC -O1 -o shim.so shim.c -ldl || fail "cannot build the test library"
for program in frameplan houseview; do
  rm -rf s && mkdir s && cd s
  echo earlier > out.file
  ino=$(stat -c %i out.file)
  out $program out.file
  [ $program = frameplan ] && CMD[0]=$FRAMEPLAN_DYNAMIC
  LD_PRELOAD=$W/shim.so "${CMD[@]}" 2> err || fail "$program with the rename refused: $(cat err)"
  cmp -s out.file "$REF" || fail "$program with the rename refused: the file does not hold the output"
  [ "$(stat -c %i out.file)" = "$ino" ] || fail "$program with the rename refused: not written in place"
  [ "$(ls -A)" = "err
out.file" ] || fail "$program with the rename refused: left $(ls -A | tr '\n' ' ')"
  cd "$W"
done

# ----------------------------------- a full disk under a file written in place
# (a private mount namespace with a small tmpfs of its own)
if unshare -m true 2>/dev/null; then
  cat > full.sh <<'SH'
set -eu
W=$1; FRAMEPLAN=$2; HOUSEVIEW=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$W/disk"
mount -t tmpfs -o size=64k tmpfs "$W/disk"
cd "$W/disk"
echo "earlier report" > out.RMA && ln out.RMA other.RMA
printf 'earlier picture' > pic.png && ln pic.png other.png
dd if=/dev/zero of=filler bs=4k 2>/dev/null || true
set +e
# (a report of many pages: more than the blocks the earlier one has)
"$FRAMEPLAN" --analyse "$W/big.RMA" -o out.RMA 2> "$W/full.err"; fc=$?
"$HOUSEVIEW" --render "$W/m.TBB" --out pic.png 2>> "$W/full.err"; hc=$?
set -e
[ $fc = 4 ] || fail "frameplan on a full disk: exit code $fc"
[ $hc = 3 ] || fail "houseview on a full disk: exit code $hc"
[ "$(grep -c "No space left" "$W/full.err")" = 2 ] || fail "no reason for the full disk: $(cat "$W/full.err")"
[ "$(cat other.RMA)" = "earlier report" ] || fail "the report's other name lost its content"
[ "$(cat other.png)" = "earlier picture" ] || fail "the picture's other name lost its content"
[ "$(stat -c %h out.RMA):$(stat -c %h pic.png)" = 2:2 ] || fail "a hard link was split"
rm filler
[ "$(ls -A | tr '\n' ' ')" = "other.RMA other.png out.RMA pic.png " ] || fail "the full disk holds: $(ls -A)"
SH
  unshare -m bash full.sh "$W" "$FRAMEPLAN" "$HOUSEVIEW" || fail "in the private mount namespace"
else
  echo "SKIP: no private mount namespace here: the full disk under a file written in place not tried"
fi
echo ok
