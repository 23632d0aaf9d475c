#!/usr/bin/env bash
# Speed and memory of TILEFIX on a big generated game directory: a 64 MiB
# TILES012.ART of 256 slots, about 3% of them changed, inside DUKE3D.GRP.
#
# Prints, as medians of RUNS runs (default 5), the wall time of /make and
# /apply against a plain streaming copy of the same files (streamcopy reads the
# group file and the modified file in 64 KiB blocks, compares them and writes
# the modified file out), the same for xdelta3 -e / -d when it is installed,
# and the peak resident memory of each.  It prints figures; it is no test.
#
# Usage: bench/tilefix_bench.sh BUILD_DIR   (a release build: cmake -S . -B build && cmake --build build)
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

runs=${RUNS:-5}
size_mb=${SIZE_MB:-64}
work=$(mktemp -d "$build/tilefix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make runs in $work/make (group file + modified file), apply in $work/apply
# (group file + patch), so that neither run disturbs the other's inputs.
mkdir "$work/make" "$work/apply"
# Attribute-only changes are left out: they do not reach a patch, and the
# rebuilt file is checked against the modified one byte for byte.
"$bin/mksample" pair "$work/make" --size-mb "$size_mb" --slots 256 --changed-fraction 0.03 \
  --kinds pixels,sizes,last-pixel,filled,emptied >/dev/null
ln "$work/make/DUKE3D.GRP" "$work/apply/DUKE3D.GRP"
(cd "$work/make" && "$bin/TILEFIX" 12 /make) | tail -n 1
cp "$work/make/tiles012.dff" "$work/apply/tiles012.dff"
(cd "$work/apply" && "$bin/TILEFIX" 12 /apply >/dev/null)
if cmp -s "$work/apply/TILES012.ART" "$work/make/TILES012.ART"; then
  echo "rebuilt TILES012.ART equals the modified file"
else
  echo "WARNING: rebuilt TILES012.ART differs from the modified file"
fi

size_of() { stat -c %s "$1"; }
printf 'group file %d bytes, ART file %d bytes, patch %d bytes\n' \
  "$(size_of "$work/make/DUKE3D.GRP")" "$(size_of "$work/make/TILES012.ART")" "$(size_of "$work/make/tiles012.dff")"

# Wall time of one run of "$@" in directory $1, in seconds, after removing
# the output $2 of the previous run: every program then writes a new file, and
# freeing the old one's blocks is no part of any figure.
seconds() {
  local dir=$1 output=$2
  shift 2
  rm -f "$output"
  local start end
  start=$EPOCHREALTIME
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Peak resident set of one run of "$@" in directory $1, in KiB.
peak_kib() {
  local dir=$1
  shift
  if /usr/bin/time -f %M true >/dev/null 2>&1; then
    (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1) || true
    tail -n 1 "$work/rss"
  else
    (cd "$dir" && python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@")
  fi
}

have_xdelta=0
command -v xdelta3 >/dev/null 2>&1 && have_xdelta=1

copy_cmd=("$helpers/streamcopy" DUKE3D.GRP TILES012.ART "$work/copy.out")
make_cmd=("$bin/TILEFIX" 12 /make)
apply_cmd=("$bin/TILEFIX" 12 /apply)
xenc_cmd=(xdelta3 -e -f -s DUKE3D.GRP TILES012.ART "$work/x.vcdiff")
xdec_cmd=(xdelta3 -d -f -s DUKE3D.GRP "$work/x.vcdiff" "$work/x.out")

# One warm-up round fills the page cache, then the runs interleave so that
# drift of the machine touches every figure alike.
declare -a t_copy t_make t_apply t_xenc t_xdec
for ((i = 0; i <= runs; i++)); do
  c=$(seconds "$work/make" "$work/copy.out" "${copy_cmd[@]}")
  m=$(seconds "$work/make" "$work/make/tiles012.dff" "${make_cmd[@]}")
  a=$(seconds "$work/apply" "$work/apply/TILES012.ART" "${apply_cmd[@]}")
  if ((have_xdelta)); then
    xe=$(seconds "$work/make" "$work/x.vcdiff" "${xenc_cmd[@]}")
    xd=$(seconds "$work/make" "$work/x.out" "${xdec_cmd[@]}")
  fi
  ((i == 0)) && continue
  t_copy+=("$c") t_make+=("$m") t_apply+=("$a")
  if ((have_xdelta)); then t_xenc+=("$xe") t_xdec+=("$xd"); fi
done

med() { printf '%s\n' "$@" | median; }
copy=$(med "${t_copy[@]}")
report() {  # label, median seconds, peak KiB
  awk -v l="$1" -v t="$2" -v c="$copy" -v k="$3" \
    'BEGIN { printf "%-22s %8.3f s  %5.2fx copy  peak %7.2f MiB\n", l, t, t / c, k / 1024 }'
}

echo "medians of $runs runs"
report "streaming copy" "$copy" "$(peak_kib "$work/make" "${copy_cmd[@]}")"
report "TILEFIX 12 /make" "$(med "${t_make[@]}")" "$(peak_kib "$work/make" "${make_cmd[@]}")"
report "TILEFIX 12 /apply" "$(med "${t_apply[@]}")" "$(peak_kib "$work/apply" "${apply_cmd[@]}")"
if ((have_xdelta)); then
  report "xdelta3 -e" "$(med "${t_xenc[@]}")" "$(peak_kib "$work/make" "${xenc_cmd[@]}")"
  report "xdelta3 -d" "$(med "${t_xdec[@]}")" "$(peak_kib "$work/make" "${xdec_cmd[@]}")"
  printf 'xdelta3 patch %d bytes\n' "$(size_of "$work/x.vcdiff")"
else
  echo "xdelta3 not installed: its figures are skipped (Debian package xdelta3)"
fi
echo "targets: /make and /apply within 1.30x the streaming copy, peak under 8 MiB"
