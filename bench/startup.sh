#!/usr/bin/env bash
# Start-up benchmark of the batch mode, run on demand (not in CI): the whole
# frameplan process analysing the largest scheme (100 nodes, 100 elements,
# 16 supports) side by side with /bin/true (the floor of any process) and a
# python3 + numpy process solving a dense 300 x 300 system (the same number
# of equations), in one hyperfine run. Prints both ratios.
#   bash bench/startup.sh [BUILD_DIR]     (default build/, built by scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$PWD/$build/frameplan/frameplan
[ -x "$program" ] || { echo "no $program: build first (bash scripts/build.sh normal)" >&2; exit 1; }
for tool in hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
# Debian's python3 with python3-numpy (a python3 found first on PATH may be another one).
python=
for p in /usr/bin/python3 "$(command -v python3 || true)"; do
  if [ -n "$p" ] && "$p" -c 'import numpy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "no python3 with numpy (python3-numpy)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/rma/big_100_nodes.RMA "$work/big.RMA"
cd "$work"
# The analysis must succeed, or the benchmark would time a refusal.
"$program" --analyse big.RMA --json check.json >/dev/null
[ "$(jq -r .analysis.outcome check.json)" = solved ] || { echo "the 100-node scheme does not solve" >&2; exit 1; }

numpy_solve='import numpy as np; r = np.random.default_rng(1); a = r.random((300, 300)) + 300 * np.eye(300); x = np.linalg.solve(a, r.random(300))'
hyperfine -N --warmup 20 --min-runs 200 --export-json times.json \
  -n frameplan "$program --analyse big.RMA" \
  -n true "/bin/true" \
  -n python-numpy "$python -c '$numpy_solve'"

# Means, as hyperfine reports them; the medians beside them are less moved
# by the stray slow run of a busy machine.
jq -r '
  (.results | map({(.command): .mean}) | add) as $t
  | (.results | map({(.command): .median}) | add) as $m
  | "frameplan / true          = \($t.frameplan / $t.true * 100 | round / 100)  (median \($m.frameplan / $m.true * 100 | round / 100); target at most 2.5)",
    "python+numpy / frameplan  = \($t["python-numpy"] / $t.frameplan * 10 | round / 10)  (median \($m["python-numpy"] / $m.frameplan * 10 | round / 10); target at least 40)"' times.json
