#!/usr/bin/env bash
# Builds the project (normal flavour) and runs the benchmarks; extra
# arguments go to every benchmark program (for example --benchmark_filter=Analysis).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh normal
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  [ "$(basename "$b")" = bench_make_frame ] && continue  # the frame generator of bench/large_schemes.sh
  echo "== $(basename "$b")"
  "$b" "$@"
done
# The batch process as a whole: start-up beside /bin/true and python + numpy.
bash bench/startup.sh
# The large frames: growth from 1,000 to 10,000 nodes, and against python + scipy.
bash bench/large_schemes.sh
# A parameter study: many schemes per process against one process per scheme.
bash bench/throughput.sh
