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

# status_case NAME W H BEFORE AFTER: the script lines BEFORE, a resize to
# W x H, the lines AFTER and a snapshot, against the same lines without the
# resize in a run started at W x H; the two must show one status area. Esc
# presses to leave follow the snapshot.
status_case() {
  local name=$1 w=$2 h=$3 before=$4 after=$5 leave='key Esc Esc Esc Esc Esc'
  printf '%b\nsize %sx%s\n%b\nsnap %s-resized.png\n%s\n' "$before" "$w" "$h" "$after" "$name" "$leave" \
    > "$name-resized.txt"
  printf '%b\n%b\nsnap %s-direct.png\n%s\n' "$before" "$after" "$name" "$leave" > "$name-direct.txt"
  run "$name-resized"
  run "$name-direct" --size "${w}x$h"
  status_band "$name-resized.png" "$w" "$h"
  status_band "$name-direct.png" "$w" "$h"
  local diff
  diff=$(compare -metric AE "$name-resized-status.png" "$name-direct-status.png" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$name: the status area after the resize differs in $diff pixels"
}

# The main menu; the node cursor with its prompt lines and coordinate panel;
# a section area half typed, where the digits typed after the resize follow
# the ones before it; the file chooser with the second name picked.
status_case menu 700 520 'key Enter Enter\nidle' ''
status_case cursor 700 500 'key Enter Enter\nkey 1 1\nkey Right Right' 'key Right'
status_case number 800 600 'key Enter Enter\nkey 1 2\ntext 12' 'text 5'
status_case chooser 800 600 'key Enter Enter\nkey 4 2\nidle' 'key Right'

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
