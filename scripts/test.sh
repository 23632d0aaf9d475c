#!/usr/bin/env bash
# Builds the kit twice (release, and ASan+UBSan) and runs every test in both,
# then runs each fuzz target for a bounded time (FUZZ_SECONDS, default 60;
# 0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
for preset in release asan; do
  echo "== $preset build =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
if [ "${FUZZ_SECONDS:-60}" != 0 ] && [ -f scripts/fuzz.sh ]; then
  echo "== fuzzing =="
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
