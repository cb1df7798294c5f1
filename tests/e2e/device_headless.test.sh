#!/usr/bin/env bash
# The headless backend end to end: a script draws through the device driver,
# snaps the surface (golden PNGs, byte-identical on every run), resizes,
# answers the close prompt (a No paints the window again, since the question
# covered it), and the exit codes tell a clean end, a script
# that ran out and a malformed script apart.
source "$SRC/tests/e2e/lib.sh"
DEMO="$BUILD/tests/devdemo"
[ -x "$DEMO" ] || fail "devdemo not built"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-device.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

cat > draw.txt <<'SCRIPT'
# the picture at the default size, then smaller
snap first.png
key Ctrl+Left Ctrl+Shift+Left F1 a
wheel -1
text Жж
click 10 20
rclick 30 40
size 320x200
snap small.png
close no
key q
SCRIPT

for run in 1 2; do
  mkdir "run$run"
  (cd "run$run" && "$DEMO" --script ../draw.txt > out.txt) || fail "run $run ended with $?"
done
cat > want.txt <<'OUT'
paint 640x480
ready
key 0
key 115
key 0
key 59
key 97
key 0
key 201
key 134
key 166
key 32
mouse 10 20 1
key 13
mouse 30 40 2
paint 320x200
paint 320x200
key 113
OUT
diff -u want.txt run1/out.txt || fail "keys echoed differ"
for f in first.png small.png out.txt; do
  cmp -s "run1/$f" "run2/$f" || fail "$f differs between two runs"
done
compare_golden run1/first.png device_picture_640x480.png
compare_golden run1/small.png device_picture_320x200.png

# --size sets the surface.
printf 'snap s.png\nkey q\n' > size.txt
"$DEMO" --script size.txt --size 200x150 > /dev/null || fail "--size run failed"
# PNG header: width and height, big-endian, at bytes 16..23.
[ "$(od -An -tu1 -j16 -N8 s.png | tr -s ' ')" = " 0 0 0 200 0 0 0 150" ] || fail "snap at --size 200x150 has the wrong size"

# Close answered yes ends at once with 0.
printf 'close yes\nkey a\n' > close.txt
"$DEMO" --script close.txt > close.out || fail "close yes did not end with 0"
grep -q 'key' close.out && fail "a key was read after close yes"

# The script runs out while the program waits: exit 3 and a message.
printf 'key a\n' > short.txt
expect_exit 3 "$DEMO" --script short.txt > /dev/null 2> short.err
grep -q 'input script ended while the program waits for input' short.err || fail "no message for a short script"

# Malformed script and bad options: exit 4 with the line number.
printf 'key a\n\nmove 10\n' > bad.txt
expect_exit 4 "$DEMO" --script bad.txt 2> bad.err
grep -q 'bad.txt, line 3: expected "move X Y"' bad.err || fail "parse error message: $(cat bad.err)"
expect_exit 4 "$DEMO" --script missing.txt 2> missing.err
grep -q 'cannot read the input script missing.txt' missing.err || fail "missing script message: $(cat missing.err)"
expect_exit 4 "$DEMO" --script size.txt --size 0x10 2> /dev/null
expect_exit 4 "$DEMO" --script 2> /dev/null

# A snapshot that cannot be written: exit 5.
printf 'snap nodir/x.png\nkey q\n' > snapfail.txt
expect_exit 5 "$DEMO" --script snapfail.txt > /dev/null 2> snap.err
grep -q 'cannot write .*/nodir/x.png' snap.err || fail "snap failure message: $(cat snap.err)"
# No display and no script: a clear message instead of an invisible window.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent timeout 20 "$DEMO" > /dev/null 2> nodisplay.err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "without a display the exit code is $rc, expected 1"
grep -q 'no display to open the window on' nodisplay.err || fail "no-display message: $(cat nodisplay.err)"
echo "device headless: ok"
