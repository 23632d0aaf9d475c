#!/usr/bin/env bash
# Speed and memory of TILEFIX on big generated game directories: for each
# size (default 16, 64 and 256 MB), a TILES012.ART of 256 slots, about 3% of
# them changed, inside DUKE3D.GRP.
#
# Each figure is set against the least work that the same result takes:
#   /make   against a read-and-compare floor: streamcopy reading the group
#           file and the modified file to their ends in 64 KiB blocks and
#           comparing them, writing nothing;
#   /apply  against cp of a file of the output's size (the modified file).
# The runs of a program and of its yardstick alternate (after one warm-up
# round, so the page cache holds the inputs), and the ratio printed is the
# median of the RUNS ratios of a run to its partner (default 9 runs); the
# times are medians too.  Before each run the output of the previous one is
# renamed away, and removed after the run: ext4 flushes a file that a rename
# replaces, and neither that nor freeing the old blocks belongs to a figure.
# Peak memory is the peak resident set of one run.  It also says, when strace
# is installed, how many threads /make compared in, and how /apply moved the
# pixel bytes (copy_file_range or read and write, and whether its output was
# given its room at once).  It prints figures; it is no test.
#
# Usage: bench/tilefix_bench.sh BUILD_DIR   (a release build: cmake --preset release && cmake --build build/release)
#        SIZES_MB="16 64 256" RUNS=9 to change what it runs.
set -euo pipefail

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin=$build/bin
helpers=$build/test-bin
for program in $bin/TILEFIX $bin/mksample $helpers/streamcopy; do
  if [[ ! -x $program ]]; then
    echo "$0: $program is missing; build the tree first (cmake --build $1)" >&2
    exit 2
  fi
done
if grep -qs '^KIT_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "note: $build is a sanitizer build; its times and memory say nothing about the release program"
fi

runs=${RUNS:-9}
sizes=${SIZES_MB:-16 64 256}
work=$(mktemp -d "$build/tilefix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall time in seconds of one run of "$@" in directory $1, whose output is $2.
seconds() {
  local dir=$1 output=$2
  shift 2
  if [[ -e $output ]]; then mv "$output" "$output.old"; fi
  local start end
  start=$EPOCHREALTIME
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$EPOCHREALTIME
  rm -f "$output.old"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
med() { printf '%s\n' "$@" | median; }
# The ratios of the runs in $1 (a list) to their partners in $2, one a line.
ratios() { paste -d ' ' <(printf '%s\n' $1) <(printf '%s\n' $2) | awk '{ printf "%.6f\n", $1 / $2 }'; }

# Peak resident set of one run of "$@" in directory $1 (output $2), in KiB.
peak_kib() {
  local dir=$1 output=$2
  shift 2
  if [[ -e $output ]]; then mv "$output" "$output.old"; fi
  if /usr/bin/time -f %M true >/dev/null 2>&1; then
    (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1) || true
    tail -n 1 "$work/rss"
  else
    (cd "$dir" && python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@")
  fi
  rm -f "$output.old"
}

# One run of TILEFIX in directory $1 under strace (its options in $3, its
# record in $work/trace), its output $2 moved away first and removed after;
# false when strace is not installed.
traced() {
  local dir=$1 output=$2 options=$3
  shift 3
  command -v strace >/dev/null 2>&1 || return 1
  mv "$dir/$output" "$dir/$output.old"
  (cd "$dir" && strace -f $options -o "$work/trace" "$bin/TILEFIX" "$@" >/dev/null 2>&1)
  rm -f "$dir/$output.old"
}

# How one run of /apply in $1 moved its bytes, from the calls it made.
apply_path() {
  if ! traced "$1" TILES012.ART "-c -e trace=copy_file_range,read,write,fallocate" 12 /apply; then
    echo "not known (strace is not installed)"
    return
  fi
  awk 'NF >= 5 && $4 ~ /^[0-9]+$/ { n[$NF] = $4 }
       END { room = n["fallocate"] > 0 ? ", into room given at once (fallocate)" : ", into a file that grew as written";
             if (n["copy_file_range"] > 0) printf "copy_file_range, in %d calls (and %d reads, %d writes of records and tables)%s\n", n["copy_file_range"], n["read"], n["write"], room;
             else printf "read and write (no copy_file_range), in %d reads and %d writes%s\n", n["read"], n["write"], room }' "$work/trace"
}

# How many threads one run of /make in $1 compared in, from the threads it
# started.
make_threads() {
  if ! traced "$1" tiles012.dff "-e trace=clone,clone3" 12 /make; then
    echo "not known (strace is not installed)"
    return
  fi
  local started
  started=$(grep -cE 'clone3?\(' "$work/trace" || true)
  echo "$((started + 1)) threads (its own and $started it started)"
}

row() {  # label, median seconds, size in MB, ratio text, peak KiB
  awk -v l="$1" -v t="$2" -v mb="$3" -v r="$4" -v k="$5" \
    'BEGIN { printf "  %-24s %9.2f ms %7.3f ms/MB  %-16s peak %5.2f MiB\n", l, t * 1000, t * 1000 / mb, r, k / 1024 }'
}

# Attribute-only changes are left out: they do not reach a patch, and the
# rebuilt file is checked against the modified one byte for byte.
kinds=pixels,sizes,last-pixel,filled,emptied
summary=()
for size_mb in $sizes; do
  dir=$work/$size_mb
  mkdir -p "$dir/make" "$dir/apply"
  "$bin/mksample" pair "$dir/make" --size-mb "$size_mb" --slots 256 --changed-fraction 0.03 --kinds "$kinds" >/dev/null
  ln "$dir/make/DUKE3D.GRP" "$dir/apply/DUKE3D.GRP"
  (cd "$dir/make" && "$bin/TILEFIX" 12 /make >/dev/null)
  cp "$dir/make/tiles012.dff" "$dir/apply/tiles012.dff"
  (cd "$dir/apply" && "$bin/TILEFIX" 12 /apply >/dev/null)
  art_bytes=$(stat -c %s "$dir/make/TILES012.ART")
  art_mb=$(awk -v b="$art_bytes" 'BEGIN { print b / 1048576 }')
  echo
  printf '%s MB: group file %d bytes, ART file %d bytes, patch %d bytes; ' "$size_mb" \
    "$(stat -c %s "$dir/make/DUKE3D.GRP")" "$art_bytes" "$(stat -c %s "$dir/make/tiles012.dff")"
  if cmp -s "$dir/apply/TILES012.ART" "$dir/make/TILES012.ART"; then
    echo "the rebuilt TILES012.ART equals the modified file"
  else
    echo "WARNING: the rebuilt TILES012.ART differs from the modified file"
  fi

  floor_cmd=("$helpers/streamcopy" DUKE3D.GRP TILES012.ART)
  make_cmd=("$bin/TILEFIX" 12 /make)
  cp_cmd=(cp "$dir/make/TILES012.ART" "$dir/cp.out")
  apply_cmd=("$bin/TILEFIX" 12 /apply)
  t_floor=() t_make=() t_cp=() t_apply=()
  for ((i = 0; i <= runs; i++)); do
    f=$(seconds "$dir/make" "$dir/floor.none" "${floor_cmd[@]}")
    m=$(seconds "$dir/make" "$dir/make/tiles012.dff" "${make_cmd[@]}")
    c=$(seconds "$dir" "$dir/cp.out" "${cp_cmd[@]}")
    a=$(seconds "$dir/apply" "$dir/apply/TILES012.ART" "${apply_cmd[@]}")
    ((i == 0)) && continue
    t_floor+=("$f") t_make+=("$m") t_cp+=("$c") t_apply+=("$a")
  done
  make_ratio=$(ratios "${t_make[*]}" "${t_floor[*]}" | median)
  apply_ratio=$(ratios "${t_apply[*]}" "${t_cp[*]}" | median)
  make_peak=$(peak_kib "$dir/make" "$dir/make/tiles012.dff" "${make_cmd[@]}")
  apply_peak=$(peak_kib "$dir/apply" "$dir/apply/TILES012.ART" "${apply_cmd[@]}")
  echo "  medians of $runs paired runs"
  row "read-and-compare floor" "$(med "${t_floor[@]}")" "$art_mb" "" "$(peak_kib "$dir/make" "$dir/floor.none" "${floor_cmd[@]}")"
  row "TILEFIX 12 /make" "$(med "${t_make[@]}")" "$art_mb" "$(printf '%.2fx floor' "$make_ratio")" "$make_peak"
  row "cp of the output's size" "$(med "${t_cp[@]}")" "$art_mb" "" "$(peak_kib "$dir" "$dir/cp.out" "${cp_cmd[@]}")"
  row "TILEFIX 12 /apply" "$(med "${t_apply[@]}")" "$art_mb" "$(printf '%.2fx cp' "$apply_ratio")" "$apply_peak"
  echo "  /make compared in $(make_threads "$dir/make")"
  echo "  /apply moved the pixel bytes with $(apply_path "$dir/apply")"
  summary+=("$(printf '%6s MB  make %.2fx floor, peak %.2f MiB; apply %.2fx cp, peak %.2f MiB' "$size_mb" \
    "$make_ratio" "$(awk -v k="$make_peak" 'BEGIN { print k / 1024 }')" \
    "$apply_ratio" "$(awk -v k="$apply_peak" 'BEGIN { print k / 1024 }')")")
  rm -rf "$dir"
done
echo
printf '%s\n' "${summary[@]}"
echo "targets: /make at most 0.6x its floor and /apply at most 1.0x cp at 64 and 256 MB, peak at most 4 MiB for both"
