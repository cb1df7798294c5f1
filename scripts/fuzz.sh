#!/usr/bin/env bash
# Builds the reader fuzz targets with clang (libFuzzer + ASan + UBSan) in
# build-fuzz/ and runs them side by side.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default 60 s each, every target
# Targets: rma rma_analyse rma_draw tbb tbb_scene input_real input_text script
# hv_answers plot_options (tests/fuzz/README.md). New inputs found go to
# build-fuzz/fuzz-work/<target>/ (the committed corpora are only read); a
# crash, hang or sanitizer report is written to build-fuzz/fuzz-work/ and
# makes the script fail. Keep such an input in tests/fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(rma rma_analyse rma_draw tbb tbb_scene input_real input_text script hv_answers plot_options)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKALVORA_FUZZ=ON -DKALVORA_SANITIZE=ON -DKALVORA_BENCH=OFF -DKALVORA_WERROR=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=$PWD/build-fuzz/fuzz-work
mkdir -p "$work"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  corpus=$t
  case $t in
    rma_analyse | rma_draw) corpus=rma ;;  # fed the scheme files
    tbb_scene) corpus=tbb ;;
  esac
  inputs=("$PWD/tests/fuzz/corpus/$corpus")
  [ -d "tests/fuzz/regressions/$corpus" ] && inputs+=("$PWD/tests/fuzz/regressions/$corpus")
  [ "$t" != "$corpus" ] && [ -d "tests/fuzz/regressions/$t" ] && inputs+=("$PWD/tests/fuzz/regressions/$t")
  (cd "$work" && exec "$OLDPWD/build-fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/$t" "${inputs[@]}" \
     >"$work/$t.log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: no finding in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz $t: FINDING (log: $work/$t.log)" >&2
    grep -E 'ERROR|runtime error|check failed|Test unit written' "$work/$t.log" | head -5 >&2 || true
    status=1
  fi
done
exit $status
