#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            normal build in build/
#   scripts/build.sh asan       AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-normal}
jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
case "$flavour" in
  normal) dir=build; extra=(-DKALVORA_SANITIZE=OFF) ;;
  asan)   dir=build-asan; extra=(-DKALVORA_SANITIZE=ON -DKALVORA_BENCH=OFF) ;;
  *) echo "unknown build flavour: $flavour (normal or asan)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORA_WERROR=$werror "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
