# The batch side never loads the window system. Where frameplan is linked
# statically there is no loader and no library at all, and a window is
# handed over to frameplan-window beside it; otherwise the program needs no
# SDL library and --version, --help and --analyse map none. A window that is
# asked for loads the window module next to the program. Without the window
# program or the module the window gives a clear message and the batch
# still works.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"
dir=$(dirname "$FRAMEPLAN")
# The libraries the dynamic loader opens for a command.
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -E 'calling init: ' | sed 's/.*calling init: //'; }
# window PROGRAM ERRFILE: a window asked for on a display that does not
# exist, which must end with exit code 1 (its messages in ERRFILE).
window() {
  local code=0
  DISPLAY=:7919 "$1" >/dev/null 2>"$2" || code=$?
  [ "$code" -eq 1 ] || fail "$1 asked for a window: exit $code, expected 1: $(cat "$2")"
}

if readelf -l "$FRAMEPLAN" | grep -q 'program interpreter'; then
  static=
  # Nothing of SDL among the libraries the program itself needs.
  needed=$(readelf -d "$FRAMEPLAN" | grep NEEDED) || fail "readelf found no libraries"
  ! grep -qi sdl <<<"$needed" || fail "the program needs SDL: $needed"
  # The libraries the dynamic loader actually opens for each batch call.
  for args in "--version" "--help" "--analyse $SRC/examples/portal_hinge.RMA"; do
    # shellcheck disable=SC2086
    libs=$(loaded "$FRAMEPLAN" $args)
    [ -n "$libs" ] || fail "$args: LD_DEBUG shows no library at all"
    ! grep -qiE 'sdl|libX11|wayland|pulse|asound' <<<"$libs" || fail "$args loads the window system: $libs"
  done
else
  static=1
  # No dynamic section: nothing for a loader to do, no library to map.
  ! readelf -d "$FRAMEPLAN" | grep -q NEEDED || fail "a static program that needs libraries"
  # And nothing that could load one later: the module loader is not in it.
  ! nm "$FRAMEPLAN" | grep -q WND_LOADMODULE || fail "the static program holds the module loader"
  [ -x "$dir/frameplan-window" ] || fail "no frameplan-window beside the static program"
  # A headless session, held while its memory map is read: no library in it.
  printf 'hold\n' > hold.txt
  "$FRAMEPLAN" --script hold.txt >/dev/null 2>hold.err &
  pid=$!
  for _ in $(seq 50); do grep -q frameplan "/proc/$pid/maps" 2>/dev/null && break; sleep 0.05; done
  maps=$(cat "/proc/$pid/maps")
  kill -TERM $pid; wait $pid 2>/dev/null || true
  ! grep -q '\.so' <<<"$maps" || fail "a headless session mapped libraries: $(grep '\.so' <<<"$maps")"
  grep -q "$dir/frameplan\$" <<<"$maps" || fail "the held session was not the static program: $maps"
fi

# The check above can see SDL: a window asked for on a display that does not
# exist loads the module and SDL, then says that the window cannot be opened.
libs=$(DISPLAY=:7919 SDL_VIDEODRIVER= loaded "$FRAMEPLAN" || true)
grep -q 'libframeplan-sdl.so' <<<"$libs" || fail "a window did not load the window module: $libs"
grep -q 'libSDL2' <<<"$libs" || fail "a window did not load SDL: $libs"
window "$FRAMEPLAN" window.err

# The program alone: without the window program (static) or the module.
mkdir alone
cp "$FRAMEPLAN" alone/frameplan
missing=libframeplan-sdl.so
[ -n "$static" ] && missing=frameplan-window
window ./alone/frameplan alone.err
grep -q "cannot open the window: .*$missing" alone.err || fail "missing $missing not named: $(cat alone.err)"
grep -q -- '--analyse and --script work without them' alone.err || fail "no hint for a run without a window: $(cat alone.err)"
./alone/frameplan --analyse "$SRC/examples/cantilever.RMA" -o c.RMA 2>alone_batch.err || fail "batch without the window: $(cat alone_batch.err)"
cmp -s c.RMA "$SRC/examples/cantilever.RMA" || fail "batch without the window: report differs"
[ ! -s alone_batch.err ] || fail "batch without the window: messages: $(cat alone_batch.err)"

if [ -n "$static" ]; then
  # The window program there, its module not.
  cp "$dir/frameplan-window" alone/
  window ./alone/frameplan nomodule.err
  grep -q 'cannot open the window: .*libframeplan-sdl.so' nomodule.err || fail "missing module not named: $(cat nomodule.err)"
fi

# A file of that name that is not a window module.
echo "not a library" >alone/libframeplan-sdl.so
window ./alone/frameplan bad.err
grep -q 'cannot open the window: ' bad.err || fail "broken module: $(cat bad.err)"
echo ok
