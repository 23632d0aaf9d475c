#!/usr/bin/env bash
# Installs what the tests need (scripts/packages.sh), builds the kit three
# times (release, ASan+UBSan, and the Windows programs, whose tests run
# under wine) and runs every test of each, then runs each fuzz target for a
# bounded time (FUZZ_SECONDS, default 60; 0 skips fuzzing).
# Every part runs even after another failed; the last line sums up the whole
# run as "N passed, N failed", with the tests that skipped themselves (where
# they cannot run, as one that needs a user other than root) named, each also
# on a line above with its reason; the exit status is 1 when anything failed.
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

# "PRESET<tab>NAME<tab>REASON" for each test case of the JUnit file that was
# skipped: the reason is the line after GoogleTest's "Skipped", or a script's
# "SKIP: ..." line.
skipped_cases() {
  awk -v preset="$1" '
    function text(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = ($0 ~ /status="(notrun|disabled)"/); reason = ""; after = 0
      next
    }
    !skipped { next }
    { sub(/^[ \t]*<system-out>/, "") }
    after { reason = $0; after = 0 }
    /: Skipped$/ && reason == "" { after = 1 }
    /^SKIP: / && reason == "" { reason = substr($0, 7) }
    /<\/testcase>/ { printf "%s\t%s\t%s\n", preset, text(name), text(reason); skipped = 0 }
  ' "$2"
}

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
  skipped_cases "$preset" "$junit" >>"$results/skipped.txt"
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
  while IFS=$'\t' read -r preset name reason; do
    echo "skipped in $preset: $name: ${reason:-(it gave no reason)}"
  done <"$results/skipped.txt"
  # Each name once, with the builds it skipped itself in.
  names=$(awk -F '\t' '
    !($2 in in_presets) { order[++n] = $2 }
    { in_presets[$2] = in_presets[$2] == "" ? $1 : in_presets[$2] " and " $1 }
    END { for (i = 1; i <= n; i++) printf "%s%s in %s", (i > 1 ? ", " : ""), order[i], in_presets[order[i]] }
  ' "$results/skipped.txt")
  echo "$passed passed, $failed failed, $skipped skipped (they skip themselves where they cannot run, reasons above: $names)"
else
  echo "$passed passed, $failed failed"
fi
[ "$failed" = 0 ]
