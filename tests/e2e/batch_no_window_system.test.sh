# The batch side never loads the window system: the program needs no SDL
# library, --version, --help and --analyse map none, and a window that is
# asked for loads the window module next to the program. Without that module
# the window gives a clear message and the batch still works.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"

# Nothing of SDL among the libraries the program itself needs.
needed=$(readelf -d "$FRAMEPLAN" | grep NEEDED) || fail "readelf found no libraries"
! grep -qi sdl <<<"$needed" || fail "the program needs SDL: $needed"

# The libraries the dynamic loader actually opens for each batch call.
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -E 'calling init: ' | sed 's/.*calling init: //'; }
for args in "--version" "--help" "--analyse $SRC/examples/portal_hinge.RMA"; do
  # shellcheck disable=SC2086
  libs=$(loaded "$FRAMEPLAN" $args)
  [ -n "$libs" ] || fail "$args: LD_DEBUG shows no library at all"
  ! grep -qiE 'sdl|libX11|wayland|pulse|asound' <<<"$libs" || fail "$args loads the window system: $libs"
done

# The check above can see SDL: a window asked for on a display that does not
# exist loads the module and SDL, then says that the window cannot be opened.
set +e
libs=$(DISPLAY=:7919 SDL_VIDEODRIVER= loaded "$FRAMEPLAN")
DISPLAY=:7919 "$FRAMEPLAN" >/dev/null 2>window.err
code=$?
set -e
grep -q 'libframeplan-sdl.so' <<<"$libs" || fail "a window did not load the window module: $libs"
grep -q 'libSDL2' <<<"$libs" || fail "a window did not load SDL: $libs"
[ "$code" -eq 1 ] || fail "window without a display: exit $code, expected 1"

# The program alone, without its window module.
mkdir alone
cp "$FRAMEPLAN" alone/frameplan
set +e
DISPLAY=:7919 ./alone/frameplan >/dev/null 2>alone.err
code=$?
set -e
[ "$code" -eq 1 ] || fail "missing window module: exit $code, expected 1"
grep -q 'cannot open the window: .*libframeplan-sdl.so' alone.err || fail "missing module not named: $(cat alone.err)"
grep -q -- '--analyse and --script work without them' alone.err || fail "no hint for a run without a window: $(cat alone.err)"
./alone/frameplan --analyse "$SRC/examples/cantilever.RMA" -o c.RMA 2>alone_batch.err || fail "batch without the module: $(cat alone_batch.err)"
cmp -s c.RMA "$SRC/examples/cantilever.RMA" || fail "batch without the module: report differs"
[ ! -s alone_batch.err ] || fail "batch without the module: messages: $(cat alone_batch.err)"

# A file of that name that is not a window module.
echo "not a library" >alone/libframeplan-sdl.so
set +e
DISPLAY=:7919 ./alone/frameplan >/dev/null 2>bad.err
code=$?
set -e
[ "$code" -eq 1 ] || fail "broken window module: exit $code, expected 1"
grep -q 'cannot open the window: ' bad.err || fail "broken module: $(cat bad.err)"
echo ok
