# Shared helpers for the end-to-end scripts (sourced by tests/e2e/*.test.sh).
# Environment from CTest: FRAMEPLAN, HOUSEVIEW, SRC, BUILD.
# UPDATE_GOLDENS=1 makes the comparisons write the golden files instead
# (scripts/update-goldens.sh); look at every changed golden before committing it.
set -euo pipefail

E2E_DIR="$SRC/tests/e2e"
GOLDEN_DIR="$E2E_DIR/golden"

# A fresh scratch directory for the test, made in the test's own shell (so
# that `dir=$(e2e_tmpdir)` works) and removed when the test ends.
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
trap 'rm -rf "$E2E_TMP"' EXIT
e2e_tmpdir() { echo "$E2E_TMP"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# Where frameplan is linked statically, frameplan-window beside it is the
# same program linked dynamically: a test library preloaded to inject
# faults (LD_PRELOAD) reaches only that one.
FRAMEPLAN_DYNAMIC=${FRAMEPLAN:-}
if [ -n "${FRAMEPLAN:-}" ] && [ -x "$(dirname "$FRAMEPLAN")/frameplan-window" ]; then
  FRAMEPLAN_DYNAMIC=$(dirname "$FRAMEPLAN")/frameplan-window
fi

# compare_golden ACTUAL NAME: byte-compares ACTUAL with golden/NAME.
compare_golden() {
  local actual=$1 name=$2 golden="$GOLDEN_DIR/$2"
  [ -f "$actual" ] || fail "$actual was not written"
  if [ "${UPDATE_GOLDENS:-}" = 1 ]; then
    mkdir -p "$(dirname "$golden")"
    cp "$actual" "$golden"
    echo "updated golden $name"
    return 0
  fi
  [ -f "$golden" ] || fail "no golden file $name (run scripts/update-goldens.sh)"
  cmp -s "$actual" "$golden" || fail "$actual differs from golden $name"
}

# compare_golden_pixels ACTUAL NAME: compares the decoded pixels of the PNG
# ACTUAL with those of golden/NAME (the report pictures' encoding may change
# while their pixels do not). Updating keeps the golden's bytes when its
# pixels are the same.
compare_golden_pixels() {
  local actual=$1 name=$2 golden="$GOLDEN_DIR/$2" differ
  [ -f "$actual" ] || fail "$actual was not written"
  if [ "${UPDATE_GOLDENS:-}" = 1 ]; then
    if [ -f "$golden" ] && differ=$(compare -metric AE "$actual" "$golden" null: 2>&1) && [ "$differ" = 0 ]; then
      return 0
    fi
    mkdir -p "$(dirname "$golden")"
    cp "$actual" "$golden"
    echo "updated golden $name"
    return 0
  fi
  [ -f "$golden" ] || fail "no golden file $name (run scripts/update-goldens.sh)"
  differ=$(compare -metric AE "$actual" "$golden" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "$actual differs from golden $name in its pixels ($differ)"
}

# expect_exit CODE CMD...: runs CMD and checks its exit code.
expect_exit() {
  local want=$1; shift
  set +e
  "$@"
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "exit code $got, expected $want: $*"
}

# find_window SECONDS XDOTOOL-SEARCH-ARGS...: the id of the first window that
# `xdotool search ARGS` finds, tried every 0.1 s for up to SECONDS; empty
# when none came. A single `xdotool search --sync` gives up when a window
# vanishes while it walks the tree (BadWindow), which a busy machine shows.
find_window() {
  local tries=$(( $1 * 10 )) id; shift
  for ((; tries > 0; tries--)); do
    id=$(xdotool search "$@" 2> /dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
