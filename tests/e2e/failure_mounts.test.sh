# Saving and plotting into a read-only directory and onto a full disk, for
# real: a small tmpfs remounted read-only, and one filled to the last byte.
# Needs the right to mount (CI runs as root); where mount is refused, this
# says so and leaves the cases to failure_full_disk (injected failures).
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir
mkdir ro full
if ! mount -t tmpfs -o size=64k tmpfs ro 2>/dev/null; then
  echo "mount is not permitted here: the read-only and full tmpfs cases were not run"
  exit 0
fi
trap 'umount "$APP_DIR/ro" "$APP_DIR/full" 2>/dev/null; rm -rf "$E2E_TMP"' EXIT
mount -t tmpfs -o size=16k tmpfs full || fail "a second tmpfs could not be mounted"
for d in ro full; do echo old > $d/x.RMA; echo old > $d/p.UGF; done
mount -o remount,ro ro || fail "the tmpfs could not be made read-only"
dd if=/dev/zero of=full/fill bs=1k 2>/dev/null || true   # until the disk is full
cp "$SRC/examples/truss.RMA" full/probe 2>/dev/null && fail "the full tmpfs still takes files"
rm -f full/probe
cp "$SRC/examples/portal_hinge.RMA" portal.RMA

# A read-only directory refuses the file at once, before the title is asked
# for; on a full disk the writing fails after it.
#  case  keys that end the save prompts
cases=(
  "ro    Enter"
  "full  Enter Enter"
)
for row in "${cases[@]}"; do
  read -r d ends <<<"$row"
  {
    echo "key Space Space"
    echo "key 4 2 Enter"          # load the portal
    echo "key 0"
    echo "key 1"                  # save into the directory
    backspaces 12
    echo "text $d/x"
    echo "key $ends"
    echo "snap save.png"
    echo "key Space"
    echo "key 4"                  # plotter output into it
    echo "text $d/p"
    echo "key $ends"
    echo "snap plot.png"
    echo "key Space"
    echo "key 1"                  # and the scheme saves elsewhere
    backspaces 12
    echo "text good_$d"
    echo "key Enter Enter"
    echo "key Esc Esc"
  } > $d.txt
  expect_frameplan 0 $d.txt
  [ "$(cat $d/x.RMA)" = old ] || fail "$d: the failed save changed the previous file"
  [ "$(cat $d/p.UGF)" = old ] || fail "$d: the failed plotter output changed the previous file"
  left=$(ls -A $d | grep -v -x -e x.RMA -e p.UGF -e fill || true)
  [ -z "$left" ] || fail "$d: files left behind: $left"
  cmp -s good_$d.RMA portal.RMA || fail "$d: the scheme saved afterwards differs from the one loaded"
  [ -s save.png ] && [ -s plot.png ] || fail "$d: no pictures"
  mv save.png save_$d.png; mv plot.png plot_$d.png
done
cmp -s save_full.png "$GOLDEN_DIR/failure_save_full.png" || fail "the real full disk is reported otherwise than the injected one"
cmp -s plot_full.png "$GOLDEN_DIR/failure_plot_full.png" || fail "the real full disk is reported otherwise than the injected one (plotter)"
compare_golden save_ro.png failure_save_readonly.png
compare_golden plot_ro.png failure_plot_readonly.png
echo ok
