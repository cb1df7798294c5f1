#!/usr/bin/env bash
# Rewrites the golden files of the end-to-end tests from the current build.
# Look at every changed golden (git diff --stat, and the PNGs themselves)
# before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh normal
cd build
# The bundled examples are written by our own writer; rebuild them too.
UPDATE_GOLDENS=1 ./tests/test_analysis --gtest_filter='Examples.*'
UPDATE_GOLDENS=1 ctest -L e2e --output-on-failure "$@"
