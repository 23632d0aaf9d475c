#!/usr/bin/env bash
# Installs what the tests need (scripts/packages.sh), builds the kit three
# times (release, ASan+UBSan, and the Windows programs, whose tests run
# under wine) and runs every test of each, then runs each fuzz target for a
# bounded time (FUZZ_SECONDS, default 60; 0 skips fuzzing).
# Every part runs even after another failed; the last line sums up the whole
# run as "N passed, N failed", and the exit status is 1 when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/packages.sh
kit_setup test || exit 1

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
seconds=${FUZZ_SECONDS:-60}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
passed=0
failed=0
skipped=0

# Counts the test cases of a CTest JUnit file by their status.
count_status() { grep -o "<testcase [^>]* status=\"$1\"" "$2" | wc -l; }

for preset in release asan windows; do
  echo "== $preset build =="
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "$preset: the build failed"
    failed=$((failed + 1))
    continue
  fi
  junit=$results/$preset.xml
  ctest --preset "$preset" -j "$jobs" --output-junit "$junit"
  ctest_status=$?
  if [ ! -s "$junit" ]; then
    echo "$preset: ctest reported no results"
    failed=$((failed + 1))
    continue
  fi
  run=$(count_status run "$junit")
  fail=$(grep -c "<testcase " "$junit")
  notrun=$(($(count_status notrun "$junit") + $(count_status disabled "$junit")))
  fail=$((fail - run - notrun))
  if [ "$run" = 0 ]; then
    echo "$preset: no test ran"
    fail=$((fail + 1))
  elif [ "$ctest_status" != 0 ] && [ "$fail" = 0 ]; then
    echo "$preset: ctest failed (status $ctest_status)"
    fail=1
  fi
  passed=$((passed + run))
  failed=$((failed + fail))
  skipped=$((skipped + notrun))
done

if [ "$seconds" != 0 ]; then
  echo "== fuzzing =="
  bash scripts/fuzz.sh "$seconds" 2>&1 | tee "$results/fuzz.log"
  fuzz_status=${PIPESTATUS[0]}
  summary=$(sed -n 's/^fuzzing: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$results/fuzz.log" | tail -n 1)
  if [ -n "$summary" ]; then
    read -r fuzz_passed fuzz_failed <<<"$summary"
    if [ "$fuzz_status" != 0 ] && [ "$fuzz_failed" = 0 ]; then fuzz_failed=1; fi
  else
    echo "fuzzing: the fuzz targets could not be built or run"
    fuzz_passed=0
    fuzz_failed=1
  fi
  passed=$((passed + fuzz_passed))
  failed=$((failed + fuzz_failed))
fi

echo
if [ "$skipped" != 0 ]; then
  echo "$passed passed, $failed failed, $skipped skipped"
else
  echo "$passed passed, $failed failed"
fi
[ "$failed" = 0 ]
