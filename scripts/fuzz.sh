#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each one for SECONDS
# (the argument, else FUZZ_SECONDS, else 60) on a copy of its seed corpus in
# fuzz/corpus/<target>/, which stays untouched.  Reproducers committed in
# fuzz/regressions/<target>/ are replayed first.  Any finding (crash,
# sanitizer report, broken invariant, leak, hang past 10 s, 2 GB of memory)
# fails the script; the inputs behind it are kept in build/fuzz/findings/.
# The last line counts the targets: "fuzzing: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
kit_setup test
seconds=${1:-${FUZZ_SECONDS:-60}}
targets=(fuzz_group_file fuzz_make fuzz_apply fuzz_wildcard)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
limits=(-timeout=10 -rss_limit_mb=2048)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}" >/dev/null
bin=build/fuzz/bin
findings=build/fuzz/findings
rm -rf "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
passed=0
failed=0
for target in "${targets[@]}"; do
  log="$work/$target.log"
  mkdir -p "$findings/$target"
  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    if ! "$bin/$target" "${limits[@]}" "${regressions[@]}" >"$log" 2>&1; then
      echo "$target: a committed reproducer fails again"
      tail -n 40 "$log"
      status=1
      failed=$((failed + 1))
      continue
    fi
  fi

  corpus="$work/$target"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus"/
  if "$bin/$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/$target/" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    printf '%-16s %12s executions in %s s, no finding\n' "$target" "${runs:-?}" "$seconds"
    passed=$((passed + 1))
  else
    echo "$target: FINDING (inputs in $findings/$target/)"
    tail -n 60 "$log"
    status=1
    failed=$((failed + 1))
  fi
done
echo "fuzzing: $passed passed, $failed failed"
exit "$status"
