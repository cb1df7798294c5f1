#!/usr/bin/env bash
# Sets everything up and runs every test, twice: a normal build and an
# AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for flavour in normal asan; do
  echo "== build: $flavour"
  bash scripts/build.sh "$flavour"
  dir=build; [ "$flavour" = asan ] && dir=build-asan
  echo "== tests: $flavour"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
done
# Fuzzing of the readers (tests/fuzz): clang + libFuzzer + ASan/UBSan in
# build-fuzz/, every target for a bounded time, side by side; a finding fails.
echo "== fuzz"
bash scripts/fuzz.sh "${KALVORA_FUZZ_SECONDS:-60}"
