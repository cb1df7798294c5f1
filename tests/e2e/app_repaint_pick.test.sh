# A window resize while a pick is on the screen: the repaint draws the picture
# afresh and the pick's XOR figure again, so moving the figure and ending the
# pick leave no ghost of it. Checked for the cursor cross of the node input
# and for the crosshair of a zoom window picked from inside the cursor: the
# figure is there after the resize and the next move, and once the pick is
# over the view area holds no lit pixel (the frame and the window number in
# the corner lie outside the region looked at).
source "$SRC/tests/e2e/lib.sh"
command -v convert > /dev/null || fail "convert is missing (scripts/deps.sh installs it)"
dir=$(e2e_tmpdir)
cd "$dir"

lit() { convert "$1" -crop 660x400+20+20 +repage -fill white +opaque black -format "%[fx:mean*w*h]" info:; }

check() {
  local name=$1
  local shown gone
  shown=$(lit "$name-shown.png")
  gone=$(lit "$name-gone.png")
  [ "$shown" -gt 0 ] || fail "$name: the figure is not on the screen after the resize"
  [ "$gone" -eq 0 ] || fail "$name: $gone lit pixels are left in the view after the pick ended"
}

# Node input: the cursor, resized, moved, then Esc.
cat > cursor.txt <<'KEYS'
key Enter Enter
key 1
key 1
key Right Right
size 700x500
key Right
snap cursor-shown.png
key Esc
snap cursor-gone.png
key Esc Esc Esc
KEYS
"$FRAMEPLAN" --script cursor.txt > /dev/null || fail "cursor run ended with exit code $?"
check cursor

# The same with the crosshair of a zoom window picked inside the cursor.
cat > corner.txt <<'KEYS'
key Enter Enter
key 1
key 1
key Z
key Right Right
size 700x500
key Right
snap corner-shown.png
key Esc
key Esc
snap corner-gone.png
key Esc Esc Esc
KEYS
"$FRAMEPLAN" --script corner.txt > /dev/null || fail "corner run ended with exit code $?"
check corner
echo ok
