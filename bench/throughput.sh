#!/usr/bin/env bash
# Throughput of a parameter study, run on demand (not in CI): 2,000 load
# variants of the 100-node scheme (its vertical nodal loads scaled from 1
# to 2) analysed
#   - one process per scheme: xargs -P $(nproc) starting frameplan for each;
#   - one process per core: the list split into $(nproc) parts, each part
#     given to one frameplan on standard input (--analyse -).
# Both write the same outputs: the .RMA report of every scheme (a file
# each), and in a second pair of runs the JSON of every scheme (to
# /dev/null, so that the disk does not time 1.3 GB of JSON). Each pair is
# timed side by side in several rounds (the machine may be shared); the
# median round gives the figures.
#   bash bench/throughput.sh [BUILD_DIR]     (default build/)
#   KALVORA_STUDY_SCHEMES=2000 KALVORA_STUDY_ROUNDS=3 KALVORA_STUDY_JOBS=$(nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$PWD/$build/frameplan/frameplan
[ -x "$program" ] || { echo "no $program: build first (bash scripts/build.sh normal)" >&2; exit 1; }
command -v jq >/dev/null || { echo "jq is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
schemes=${KALVORA_STUDY_SCHEMES:-2000}
rounds=${KALVORA_STUDY_ROUNDS:-3}
jobs=${KALVORA_STUDY_JOBS:-$(nproc)}

# The files in memory where the system has a tmpfs (/dev/shm): the reports'
# fsync would otherwise time the disk, shared with whatever else runs.
base=${TMPDIR:-/tmp}
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/kalvora-study.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/study"
python3 - tests/fuzz/corpus/rma/big_100_nodes.RMA "$work/study" "$schemes" <<'PY'
import sys
src, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(src, "rb").read().split(b"\r\n")
nodes = int(lines[2].split()[0])
for k in range(count):
    f = 1 + k / count
    copy = list(lines)
    for i in range(4, 4 + nodes):  # the node table: PY is the fifth field
        t = copy[i].split()
        t[4] = b"%.2f" % (float(t[4]) * f)
        copy[i] = b" ".join(t)
    open("%s/v%05d.RMA" % (out, k), "wb").write(b"\r\n".join(copy))
PY
cd "$work"
ls study/*.RMA >all.list
# Every variant must solve, or the benchmark would time refusals.
"$program" --analyse - --json-lines - <all.list | jq -r .analysis.outcome | sort | uniq -c >outcomes.txt
[ "$(awk '$2 == "solved" {print $1}' outcomes.txt)" = "$schemes" ] || { cat outcomes.txt >&2; exit 1; }
split -n "r/$jobs" all.list part.

now() { date +%s.%N; }
# Seconds a command takes.
timed() {
  local t0 t1
  t0=$(now)
  "$@"
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
perScheme() {  # $1: report or json
  rm -rf out && mkdir out
  if [ "$1" = report ]; then
    xargs -P "$jobs" -I{} "$program" --analyse {} -o {}.out <all.list
  else
    xargs -P "$jobs" -I{} "$program" --analyse {} --json /dev/null <all.list
  fi
}
perCore() {
  rm -rf out && mkdir out
  local part pids=()
  for part in part.*; do
    if [ "$1" = report ]; then
      "$program" --analyse - -o out/ <"$part" &
    else
      "$program" --analyse - --json-lines - <"$part" >/dev/null &
    fi
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

for kind in report json; do
  ratios=()
  for ((r = 1; r <= rounds; r++)); do
    a=$(timed perScheme "$kind")
    b=$(timed perCore "$kind")
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf '%s round %d: one process per scheme %.0f schemes/s, one process per core %.0f schemes/s, ratio %.1f\n' \
      "$kind" "$r" "$(awk -v n="$schemes" -v t="$a" 'BEGIN { print n / t }')" \
      "$(awk -v n="$schemes" -v t="$b" 'BEGIN { print n / t }')" "$ratio"
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  printf '%s: per core / per scheme = %.1f  (median of %d rounds, %d schemes, %d jobs; target at least 10)\n' \
    "$kind" "$median" "$rounds" "$schemes" "$jobs"
done
