# Shared helpers for the end-to-end scripts (sourced by tests/e2e/*.test.sh).
# Environment from CTest: FRAMEPLAN, HOUSEVIEW, SRC, BUILD.
# UPDATE_GOLDENS=1 makes the comparisons write the golden files instead
# (scripts/update-goldens.sh); look at every changed golden before committing it.
set -euo pipefail

E2E_DIR="$SRC/tests/e2e"
GOLDEN_DIR="$E2E_DIR/golden"

# A fresh scratch directory for one test, removed at exit.
e2e_tmpdir() {
  local d
  d=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
  trap 'rm -rf "'"$d"'"' EXIT
  echo "$d"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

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

# expect_exit CODE CMD...: runs CMD and checks its exit code.
expect_exit() {
  local want=$1; shift
  set +e
  "$@"
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "exit code $got, expected $want: $*"
}
