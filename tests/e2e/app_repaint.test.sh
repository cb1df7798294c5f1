# A window resize while the program waits: the repaint draws the picture
# afresh and then what the waiting routine shows over it.
#
# Status area: a run resized while it waits must show the same status area
# as a run started at that size that got the same keys (the main menu, the
# prompt lines and panel of the node cursor, a number half typed, the file
# chooser). Only the status area is compared: the repaint draws the scheme
# without the axes icon that a full redraw adds.
#
# Pick figures: the cursor cross and the crosshair of a zoom window are XOR
# figures; after the resize and the next move the figure is there, and once
# the pick is over the view holds no lit pixel (no ghost of the figure; the
# frame and the window number in the corner lie outside the region looked at).
# Also when the resize comes in the middle of a redraw done by the cursor.
source "$SRC/tests/e2e/lib.sh"
command -v convert > /dev/null || fail "convert is missing (scripts/deps.sh installs it)"
command -v compare > /dev/null || fail "compare is missing (scripts/deps.sh installs it)"
dir=$(e2e_tmpdir)
cd "$dir"
: > one.RMA
: > two.RMA

run() {  # run NAME [options]: the script NAME.txt
  local name=$1
  shift
  "$FRAMEPLAN" --script "$name.txt" "$@" > /dev/null 2> "$name.err" ||
    fail "$name: frameplan ended with exit code $?: $(cat "$name.err")"
}

# status_band IMAGE W H: the status area of a W x H window (four text lines
# of the metrics of that size) as its own image.
status_band() {
  local ch=$(($3 / 50 - 2))
  [ "$ch" -ge 7 ] || ch=7
  local sh=$((4 * (ch + 7)))
  convert "$1" -crop "${2}x${sh}+0+$(($3 - sh))" +repage "${1%.png}-status.png"
}

# same_status NAME W H: NAME-resized.png and NAME-direct.png show one status area.
same_status() {
  status_band "$1-resized.png" "$2" "$3"
  status_band "$1-direct.png" "$2" "$3"
  local diff
  diff=$(compare -metric AE "$1-resized-status.png" "$1-direct-status.png" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$1: the status area after the resize differs in $diff pixels"
}

# The main menu.
printf 'key Enter Enter\nidle\nsize 700x520\nsnap menu-resized.png\nkey Esc\n' > menu-resized.txt
printf 'key Enter Enter\nidle\nsnap menu-direct.png\nkey Esc\n' > menu-direct.txt
run menu-resized
run menu-direct --size 700x520
same_status menu 700 520

# The node cursor: its prompt lines and coordinate panel.
printf 'key Enter Enter\nkey 1 1\nkey Right Right\nsize 700x500\nkey Right\nsnap cursor-resized.png\nkey Esc Esc Esc Esc\n' \
  > cursor-resized.txt
printf 'key Enter Enter\nkey 1 1\nkey Right Right Right\nsnap cursor-direct.png\nkey Esc Esc Esc Esc\n' > cursor-direct.txt
run cursor-resized
run cursor-direct --size 700x500
same_status cursor 700 500

# A section area half typed: the digits typed after the resize follow the
# ones before it.
printf 'key Enter Enter\nkey 1 2\ntext 12\nsize 800x600\ntext 5\nsnap number-resized.png\nkey Esc Esc Esc Esc Esc\n' \
  > number-resized.txt
printf 'key Enter Enter\nkey 1 2\ntext 125\nsnap number-direct.png\nkey Esc Esc Esc Esc Esc\n' > number-direct.txt
run number-resized
run number-direct --size 800x600
same_status number 800 600

# The file chooser with the second name picked.
printf 'key Enter Enter\nkey 4 2\nidle\nsize 800x600\nkey Right\nsnap chooser-resized.png\nkey Esc Esc Esc\n' \
  > chooser-resized.txt
printf 'key Enter Enter\nkey 4 2\nkey Right\nsnap chooser-direct.png\nkey Esc Esc Esc\n' > chooser-direct.txt
run chooser-resized
run chooser-direct --size 800x600
same_status chooser 800 600

lit() { convert "$1" -crop 660x400+20+20 +repage -fill white +opaque black -format "%[fx:mean*w*h]" info:; }

no_ghost() {
  local name=$1
  local shown gone
  shown=$(lit "$name-shown.png")
  gone=$(lit "$name-gone.png")
  [ "$shown" -gt 0 ] || fail "$name: the figure is not on the screen after the resize"
  [ "$gone" -eq 0 ] || fail "$name: $gone lit pixels are left in the view after the pick ended"
}

# Node input: the cursor, resized, moved, then Esc.
cat > cross.txt <<'KEYS'
key Enter Enter
key 1
key 1
key Right Right
size 700x500
key Right
snap cross-shown.png
key Esc
snap cross-gone.png
key Esc Esc Esc
KEYS
run cross
no_ghost cross

# A zoom from inside the cursor redraws the picture, and the resize comes
# while that redraw polls the keys.
cat > zoom.txt <<'KEYS'
key Enter Enter
key 1
key 1
key Right Right
key PageDown
size 700x500
key Right
snap zoom-shown.png
key Esc
snap zoom-gone.png
key Esc Esc Esc
KEYS
run zoom
no_ghost zoom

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
run corner
no_ghost corner
echo ok
