#!/usr/bin/env bash
# Start-up benchmark of the batch mode, run on demand (not in CI): the whole
# frameplan process analysing the largest scheme (100 nodes, 100 elements,
# 16 supports) side by side with /bin/true (the floor of any process) and a
# python3 + numpy process solving a dense 300 x 300 system (the same number
# of equations), with hyperfine. Prints both ratios.
#
# hyperfine times one command after the other, and on a shared machine the
# speed of the whole machine drifts within seconds: one long run can find
# /bin/true in a quiet second and frameplan in a busy one. So frameplan and
# /bin/true are timed side by side in several short rounds, each giving a
# ratio, and the median round is the figure; python + numpy, a hundred times
# slower, is timed side by side with frameplan once.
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
rounds=${KALVORA_STARTUP_ROUNDS:-7}
ratios=()
for ((r = 1; r <= rounds; r++)); do
  hyperfine -N --warmup 20 --runs 200 --export-json "round$r.json" --style none \
    -n frameplan "$program --analyse big.RMA" -n true "/bin/true" >/dev/null
  ratios+=("$(jq -r '(.results | map({(.command): .mean}) | add) as $t | $t.frameplan / $t.true' "round$r.json")")
  jq -r --arg r "$r" '(.results | map({(.command): .mean}) | add) as $t
    | "round \($r): frameplan \($t.frameplan * 1e6 | round / 1000) ms, true \($t.true * 1e6 | round / 1000) ms, ratio \($t.frameplan / $t.true * 100 | round / 100)"' "round$r.json"
done
hyperfine -N --warmup 5 --runs 40 --export-json python.json \
  -n frameplan "$program --analyse big.RMA" \
  -n python-numpy "$python -c '$numpy_solve'"

median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
printf 'frameplan / true          = %.2f  (median of %d rounds; target at most 2.5)\n' "$median" "$rounds"
jq -r '(.results | map({(.command): .mean}) | add) as $t
  | "python+numpy / frameplan  = \($t["python-numpy"] / $t.frameplan * 10 | round / 10)  (target at least 40)"' python.json
