#!/usr/bin/env bash
# Benchmark of large schemes, run on demand (not in CI): the whole batch run
# of the generated frames of 1,025 nodes (40 storeys × 24 bays) and 10,000
# nodes (99 × 99), three load cases each, side by side with hyperfine; and
# the 10,000-node frame against a Python + SciPy process that reads the same
# file, assembles the same stiffness and solves the same load cases with one
# sparse LU (bench/scipy_frame.py). Each command is timed once with the JSON
# written and once with the report on standard output (what --analyse
# writes without -o or --json: the .RMA text of every case, some 9 MB for
# 10,000 nodes, which hyperfine discards). Prints the ratios, then the steps
# of the run in one process (bench_large_schemes: reading, the analysis
# alone, writing the report and the JSON).
#   bash bench/large_schemes.sh [BUILD_DIR]     (default build/, built by scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$PWD/$build/frameplan/frameplan
generator=$PWD/$build/bench/bench_make_frame
solver=$PWD/bench/scipy_frame.py
for f in "$program" "$generator"; do
  [ -x "$f" ] || { echo "no $f: build first (bash scripts/build.sh normal)" >&2; exit 1; }
done
for tool in hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
python=/usr/bin/python3
"$python" -c 'import scipy.sparse.linalg' 2>/dev/null || { echo "no python3 with scipy (python3-scipy)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$generator" 40 24 small.RMA
"$generator" 99 99 large.RMA
# Both must solve, or the benchmark would time a refusal.
for f in small large; do
  "$program" --analyse $f.RMA --json $f.json >/dev/null
  [ "$(jq -r .analysis.outcome $f.json)" = solved ] || { echo "the frame $f.RMA does not solve" >&2; exit 1; }
done
# The same largest displacement in both programs for the nodal load cases
# (1 and 3; SciPy's case 2 leaves out the fixed-end moments of the bar loads).
mapfile -t theirs < <("$python" "$solver" large.RMA)
ours=$(jq -r '[.cases[0], .cases[2]] | map([.nodes[] | (.ux | fabs), (.uy | fabs), (.rz | fabs)] | max) | map(. * 1e6 | round / 1e6) | @tsv' large.json)
echo "largest displacement, cases 1 and 3: frameplan $ours; python+scipy ${theirs[0]} ${theirs[2]}"

runs=${KALVORA_LARGE_RUNS:-10}
hyperfine -N --warmup 2 --runs "$runs" --export-json times.json \
  -n small-json "$program --analyse small.RMA --json /dev/null" \
  -n large-json "$program --analyse large.RMA --json /dev/null" \
  -n small-report "$program --analyse small.RMA" \
  -n large-report "$program --analyse large.RMA" \
  -n python-scipy "$python $solver large.RMA"
jq -r '(.results | map({(.command): .mean}) | add) as $t
  | "10k / 1k with the JSON     = \($t["large-json"] / $t["small-json"] * 10 | round / 10)  (target at most 15)",
    "10k / 1k with the report   = \($t["large-report"] / $t["small-report"] * 10 | round / 10)  (target at most 15)",
    "python+scipy / frameplan   = \($t["python-scipy"] / $t["large-json"] * 10 | round / 10) with the JSON, \($t["python-scipy"] / $t["large-report"] * 10 | round / 10) with the report  (target at least 10)"' times.json
steps=${program%/frameplan/frameplan}/bench/bench_large_schemes
if [ -x "$steps" ]; then
  echo "the steps in one process (1 = the 1,025-node frame, 10 = the 10,000-node one):"
  "$steps" --benchmark_min_time=0.3 2>/dev/null | grep '^BM_'
fi
