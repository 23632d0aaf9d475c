#!/usr/bin/env bash
# Speed and memory of TILEFIX.EXE in DOSBox on a big generated game
# directory: a 64 MiB TILES012.ART of 256 slots, about 3% of them changed,
# inside DUKE3D.GRP (the files of bench/tilefix_bench.sh).
#
# Speed: one DOSBox run does, RUNS times over (default 3), DOSBox's own
# COPY of the modified TILES012.ART, TILEFIX.EXE 12 /make and TILEFIX.EXE
# 12 /apply, and the medians are printed with their ratio to the copy.
# Each command is timed by the host's clock: the batch writes a marker file
# (with the shell's echo) just before and just after it, and the time of a
# span is the difference of the two files' modification times on the host,
# to the nanosecond.  DOSBox's start and the batch's other lines are in no
# figure; each span holds one marker's write, alike for all three.  The
# clock inside DOSBox would not do: it follows the emulated CPU, and a COPY
# (DOSBox's native code) passes in no emulated time at all.  The outputs of
# the previous round are deleted before a span starts, so every command
# writes a new file.  COPY is native code where TILEFIX.EXE is emulated
# 16-bit code (its DOS calls are native too); the ratio says how far the
# tool is from the least any DOS program must do to move those bytes under
# this emulator, not what a PC of the time would show.  Most of the tool's
# time is DOSBox's cost per DOS call (at cycles=max, a bare loop of 4 KiB
# reads over the 64 MiB file takes about 11 s, of 32 KiB reads 1.5 s): the
# streams' 4 KiB blocks are what the near heap holds three of.
#
# Memory: TILEPROB.COM (bench/dos_probe.cc, the same run with its memory
# measured) runs the same make and apply once more; the figures are its
# near heap's and stack's high-water marks in the program's 64 KiB segment
# and the DOS memory the slot tables took, so the peak of conventional
# memory is the 64 KiB segment (PSP, code, data, heap, stack) plus the
# tables (plus the small environment block DOS gives every program).
# TILEFIX.EXE itself prints nothing of this.  Prints figures; it is no test.
#
# Usage: bench/dos_bench.sh BUILD_DIR   (a POSIX release build, for mksample
# and the POSIX TILEFIX; the DOS programs are built into BUILD_DIR/dos)
set -euo pipefail

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
for program in "$build/bin/mksample" "$build/bin/TILEFIX"; do
  if [[ ! -x $program ]]; then
    echo "$0: $program is missing; build the tree first (cmake --build $1)" >&2
    exit 2
  fi
done
command -v dosbox >/dev/null 2>&1 || { echo "$0: dosbox not found (Debian package dosbox)" >&2; exit 2; }
bash "$src/tests/dos/build_dos.sh" "$src" "$build/dos"
dos=$build/dos

runs=${RUNS:-3}
size_mb=${SIZE_MB:-64}
work=$(mktemp -d "$build/dos-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# MAKE holds the group file and the modified file, APPLY the group file and
# the patch the POSIX TILEFIX makes of them, COPY the copy's target.
mkdir "$work/MAKE" "$work/APPLY" "$work/COPY"
"$build/bin/mksample" pair "$work/MAKE" --size-mb "$size_mb" --slots 256 --changed-fraction 0.03 \
  --kinds pixels,sizes,last-pixel,filled,emptied >/dev/null
(cd "$work/MAKE" && "$build/bin/TILEFIX" 12 /make >/dev/null)
mv "$work/MAKE/tiles012.dff" "$work/posix.dff"
ln "$work/MAKE/DUKE3D.GRP" "$work/APPLY/DUKE3D.GRP"
cp "$work/posix.dff" "$work/APPLY/TILES012.DFF"
cp "$dos/bin/TILEFIX.EXE" "$dos/test-bin/TILEPROB.COM" "$work/"
mkdir "$work/T"

{
  echo '@echo off'
  for ((i = 1; i <= runs; i++)); do
    echo 'if exist C:\COPY\TILES012.ART del C:\COPY\TILES012.ART'
    echo 'cd \MAKE'
    echo 'if exist TILES012.DFF del TILES012.DFF'
    echo 'cd \APPLY'
    echo 'if exist TILES012.ART del TILES012.ART'
    echo 'cd \'
    echo "echo mark > C:\T\C${i}S"
    echo 'copy C:\MAKE\TILES012.ART C:\COPY\TILES012.ART > NUL'
    echo "echo mark > C:\T\C${i}E"
    echo 'cd \MAKE'
    echo "echo mark > C:\T\M${i}S"
    echo 'C:\TILEFIX.EXE 12 /make > C:\MAKE.OUT'
    echo "echo mark > C:\T\M${i}E"
    echo 'cd \APPLY'
    echo "echo mark > C:\T\A${i}S"
    echo 'C:\TILEFIX.EXE 12 /apply > C:\APPLY.OUT'
    echo "echo mark > C:\T\A${i}E"
    echo 'cd \'
  done
  echo 'cd \MAKE'
  echo 'del TILES012.DFF'
  echo 'C:\TILEPROB.COM 12 /make > C:\PMAKE.OUT'
  echo 'cd \APPLY'
  echo 'del TILES012.ART'
  echo 'C:\TILEPROB.COM 12 /apply > C:\PAPPLY.OUT'
  echo 'cd \'
} | sed 's/$/\r/' >"$work/BENCH.BAT"

bash "$src/tests/dos/run_dosbox.sh" "$work" BENCH.BAT 3600

tail -n 1 "$work/MAKE.OUT" | tr -d '\r'
cmp -s "$work/MAKE/TILES012.DFF" "$work/posix.dff" && echo "the patch equals the POSIX TILEFIX's" ||
  echo "WARNING: the patch differs from the POSIX TILEFIX's"
cmp -s "$work/APPLY/TILES012.ART" "$work/MAKE/TILES012.ART" && echo "rebuilt TILES012.ART equals the modified file" ||
  echo "WARNING: rebuilt TILES012.ART differs from the modified file"
printf 'group file %d bytes, ART file %d bytes, patch %d bytes\n' "$(stat -c %s "$work/MAKE/DUKE3D.GRP")" \
  "$(stat -c %s "$work/MAKE/TILES012.ART")" "$(stat -c %s "$work/posix.dff")"

# Seconds of span $1 (C, M or A) of each round, from the markers' times;
# DOSBox gives the files it makes upper-case names.
spans() {
  for ((i = 1; i <= runs; i++)); do
    awk -v s="$(stat -c %.9Y "$work/T/$1${i}S")" -v e="$(stat -c %.9Y "$work/T/$1${i}E")" \
      'BEGIN { printf "%.3f\n", e - s }'
  done
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
copy=$(spans C | median)
make=$(spans M | median)
apply=$(spans A | median)
echo "medians of $runs rounds in one DOSBox run"
awk -v c="$copy" -v m="$make" -v a="$apply" 'BEGIN {
  printf "%-24s %8.3f s\n", "DOSBox COPY", c
  printf "%-24s %8.3f s  %6.2fx copy\n", "TILEFIX.EXE 12 /make", m, m / c
  printf "%-24s %8.3f s  %6.2fx copy\n", "TILEFIX.EXE 12 /apply", a, a / c
}'

# The probe's "probe: NAME VALUE" lines.
figure() { tr -d '\r' <"$1" | awk -v n="$2" '$1 == "probe:" && $2 == n { print $3 }'; }
for action in make apply; do
  out=$work/P$(echo "$action" | tr a-z A-Z).OUT
  tables=$(($(figure "$out" dos_free_before) - $(figure "$out" dos_free_least)))
  printf '%-6s conventional memory peak %d KiB (64 KiB segment + %d bytes of slot tables);' \
    "/$action" $(((65536 + tables + 1023) / 1024)) "$tables"
  printf ' TILEPROB: near heap %d of %d bytes (%d left), stack %d of %d bytes\n' \
    "$(figure "$out" heap_peak)" "$(figure "$out" heap_bytes)" "$(figure "$out" heap_left)" \
    "$(figure "$out" stack_peak)" "$(figure "$out" stack_bytes)"
done
# TILEPROB's image is larger than TILEFIX.EXE's, its heap smaller by as
# much; the heap's high-water mark is the same run's.
map_value() { sed -n "s/^ *0x\([0-9a-f]*\) *$2 = .*/\1/p" "$1"; }
heap=$(($((16#$(map_value "$dos/tool/CMakeFiles/TILEFIX.dir/link.map" kit_heap_end))) - \
  $((16#$(map_value "$dos/tool/CMakeFiles/TILEFIX.dir/link.map" kit_image_end)))))
peak=$(figure "$work/PMAKE.OUT" heap_peak)
printf 'TILEFIX.EXE: %d bytes; its near heap %d bytes, %d left at the peak of /make\n' \
  "$(stat -c %s "$work/TILEFIX.EXE")" "$heap" $((heap - peak))
