#!/usr/bin/env bash
# Speed and memory of the DOS programs in DOSBox, against the least a
# real-mode program must do to move the same bytes.
#
# Speed: for each size of TILES012.ART (SIZES, default "1.5 64" MiB of
# pixels, 256 slots, about 3% of them changed, inside DUKE3D.GRP), one
# DOSBox session runs, RUNS times over (default 3):
#   - LIMIT copy (bench/dos_limit.cc): the modified file copied in 60 KiB
#     blocks through one far buffer, which DOS reads into and writes from;
#   - LIMIT read: the group file and the modified file read in 60 KiB blocks;
#   - TILEFIX.EXE 12 /make and TILEFIX.EXE 12 /apply on the same files;
#   - at the smallest size, INSTALL.EXE's whole installation of a kit with
#     that patch into a game directory with that group file (answer and keys
#     piped in), the tool started by DOSBox's COMMAND.COM.
# The sessions run at cycles=auto, the setting players have (real-mode code
# at a fixed 3000 instructions a millisecond), and again at cycles=max; each
# command is timed by the host's clock: the batch writes a marker file just
# before and just after it, and a span is the difference of the two files'
# modification times on the host, to the nanosecond (DOSBox's clock follows
# the emulated CPU).  The medians are printed with /apply's ratio to the
# copy and /make's to the read.  Each span holds one marker's write, alike
# for all.  DOSBox's own COPY is native code outside the emulated CPU and no
# measure of what a DOS program can do.
#
# Memory: TILEPROB.COM (bench/dos_probe.cc, the same run with its memory
# measured) makes and applies a patch of 256 slots and one of 32,767; the
# figures are its near heap's and stack's high-water marks in the program's
# 64 KiB segment and the DOS memory the run took beside it (the slot tables
# and the streams' far blocks), so the peak of conventional memory is the
# 64 KiB segment plus that (plus the small environment block DOS gives every
# program).  TILEFIX.EXE itself prints nothing of this.  Prints figures; it
# is no test.
#
# Where the time goes: with TRACE=1, one /make and one /apply of the
# smallest size again, at cycles=auto, by a TILEFIX.EXE built to record
# every DOS call with the emulated clock (cmake -DKIT_DOS_TRACE=ON, into
# BUILD_DIR/dos-trace; dos/call_trace.cc): the emulated time, the reads and
# writes of more than 750 bytes (DOSBox charges each the rest of its time
# slice) and the time in them, the work between calls, and when the first
# write of 32 KiB or more began.  TRACE=2 lists every
# call too.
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
sizes=${SIZES:-1.5 64}
work=$(mktemp -d "$build/dos-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
kinds=pixels,sizes,last-pixel,filled,emptied
cp "$dos/bin/TILEFIX.EXE" "$dos/test-bin/TILEPROB.COM" "$dos/test-bin/LIMIT.COM" "$work/"

# The game files of size $2 in $1: MAKE holds the group file and the
# modified file, APPLY the group file and the patch the POSIX TILEFIX makes
# of them.
lay_out() {
  local at=$1
  mkdir -p "$at/MAKE" "$at/APPLY"
  "$build/bin/mksample" pair "$at/MAKE" "${@:2}" --kinds "$kinds" >/dev/null
  (cd "$at/MAKE" && "$build/bin/TILEFIX" 12 /make >/dev/null)
  mv "$at/MAKE/tiles012.dff" "$at/posix.dff"
  ln "$at/MAKE/DUKE3D.GRP" "$at/APPLY/DUKE3D.GRP"
  cp "$at/posix.dff" "$at/APPLY/TILES012.DFF"
}

smallest=$(printf '%s\n' $sizes | sort -g | head -n 1)
n=0
for size in $sizes; do
  n=$((n + 1))
  lay_out "$work/S$n" --size-mb "$size" --slots 256 --changed-fraction 0.03
done
# The kit of the smallest size, and a game directory for each round.
kit_size=$(printf '%s\n' $sizes | grep -n -x -F "$smallest" | head -n 1 | cut -d: -f1)
mkdir "$work/KIT"
cp "$dos/bin/INSTALL.EXE" "$dos/bin/INSTUNDO.EXE" "$dos/bin/TILEFIX.EXE" "$work/KIT/"
cp "$work/S$kit_size/posix.dff" "$work/KIT/TILES012.DFF"
printf '// capture the flag game code\r\n' >"$work/KIT/GAME.CON"
# Memory: 256 slots (the smallest size's files) and 32,767 small ones.
lay_out "$work/WIDE" --slots 32767 --size-mb 2 --changed-fraction 0.03

# One round of the batch for size $1 (its folder S$1); $2 the round.
round() {
  local s=$1 i=$2
  echo "cd \\S$s\\MAKE"
  echo 'if exist TILES012.DFF del TILES012.DFF'
  echo "cd \\S$s\\APPLY"
  echo 'if exist TILES012.ART del TILES012.ART'
  echo 'cd \'
  echo "if exist C:\\S$s\\COPY.ART del C:\\S$s\\COPY.ART"
  echo "echo mark > C:\\T\\C$s-${i}S"
  echo "C:\\LIMIT.COM copy C:\\S$s\\MAKE\\TILES012.ART C:\\S$s\\COPY.ART"
  echo "echo mark > C:\\T\\C$s-${i}E"
  echo "echo mark > C:\\T\\R$s-${i}S"
  echo "C:\\LIMIT.COM read C:\\S$s\\MAKE\\DUKE3D.GRP C:\\S$s\\MAKE\\TILES012.ART"
  echo "echo mark > C:\\T\\R$s-${i}E"
  echo "cd \\S$s\\MAKE"
  echo "echo mark > C:\\T\\M$s-${i}S"
  echo "C:\\TILEFIX.EXE 12 /make > C:\\S$s\\MAKE.OUT"
  echo "echo mark > C:\\T\\M$s-${i}E"
  echo "cd \\S$s\\APPLY"
  echo "echo mark > C:\\T\\A$s-${i}S"
  echo "C:\\TILEFIX.EXE 12 /apply > C:\\S$s\\APPLY.OUT"
  echo "echo mark > C:\\T\\A$s-${i}E"
  echo 'cd \'
  if [[ $s == "$kit_size" ]]; then
    echo 'cd \KIT'
    echo "echo mark > C:\\T\\I$s-${i}S"
    echo "INSTALL.EXE < C:\\KEYS$i.TXT > NUL"
    echo "echo mark > C:\\T\\I$s-${i}E"
    echo 'cd \'
  fi
}

for cycles in auto max; do
  # A game directory of its own for each round's installation.
  rm -rf "$work/T" "$work"/GAME*
  mkdir "$work/T"
  for ((i = 1; i <= runs; i++)); do
    mkdir "$work/GAME$i"
    ln "$work/S$kit_size/MAKE/DUKE3D.GRP" "$work/GAME$i/DUKE3D.GRP"
    printf 'C:\\GAME%d\r\nxy' "$i" >"$work/KEYS$i.TXT"
  done
  {
    echo '@echo off'
    for ((i = 1; i <= runs; i++)); do
      for ((s = 1; s <= n; s++)); do round "$s" "$i"; done
    done
    if [[ $cycles == max ]]; then
      for dir in "S$kit_size" WIDE; do
        echo "cd \\$dir\\MAKE"
        echo 'del TILES012.DFF'
        echo "C:\\TILEPROB.COM 12 /make > C:\\$dir\\PMAKE.OUT"
        echo "cd \\$dir\\APPLY"
        echo 'del TILES012.ART'
        echo "C:\\TILEPROB.COM 12 /apply > C:\\$dir\\PAPPLY.OUT"
        echo 'cd \'
      done
    fi
  } | sed 's/$/\r/' >"$work/BENCH.BAT"
  DOSBOX_CYCLES=$cycles bash "$src/tests/dos/run_dosbox.sh" "$work" BENCH.BAT 7200

  # Seconds of span $1 of each round, from the markers' times; DOSBox gives
  # the files it makes upper-case names.
  spans() {
    for ((i = 1; i <= runs; i++)); do
      awk -v s="$(stat -c %.9Y "$work/T/$1-${i}S")" -v e="$(stat -c %.9Y "$work/T/$1-${i}E")" \
        'BEGIN { printf "%.3f\n", e - s }'
    done
  }
  median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "== cycles=$cycles: medians of $runs rounds in one DOSBox session =="
  s=0
  for size in $sizes; do
    s=$((s + 1))
    at=$work/S$s
    cmp -s "$at/MAKE/TILES012.DFF" "$at/posix.dff" || echo "WARNING: the patch differs from the POSIX TILEFIX's"
    cmp -s "$at/APPLY/TILES012.ART" "$at/MAKE/TILES012.ART" ||
      echo "WARNING: the rebuilt TILES012.ART differs from the modified file"
    printf '%s MiB of pixels: ART file %d bytes, group file %d bytes, patch %d bytes\n' "$size" \
      "$(stat -c %s "$at/MAKE/TILES012.ART")" "$(stat -c %s "$at/MAKE/DUKE3D.GRP")" "$(stat -c %s "$at/posix.dff")"
    copy=$(spans "C$s" | median)
    read=$(spans "R$s" | median)
    make=$(spans "M$s" | median)
    apply=$(spans "A$s" | median)
    awk -v c="$copy" -v r="$read" -v m="$make" -v a="$apply" 'BEGIN {
      printf "  %-34s %8.3f s\n", "LIMIT copy (60 KiB far blocks)", c
      printf "  %-34s %8.3f s\n", "LIMIT read of both inputs", r
      printf "  %-34s %8.3f s  %6.2fx the read\n", "TILEFIX.EXE 12 /make", m, m / r
      printf "  %-34s %8.3f s  %6.2fx the copy\n", "TILEFIX.EXE 12 /apply", a, a / c
    }'
    if [[ $s == "$kit_size" ]]; then
      [[ -f $work/GAME1/TILES012.ART ]] && cmp -s "$work/GAME1/TILES012.ART" "$at/MAKE/TILES012.ART" ||
        echo "WARNING: the installation did not rebuild TILES012.ART"
      printf '  %-34s %8.3f s\n' "INSTALL.EXE, the whole installation" "$(spans "I$s" | median)"
    fi
  done
done

# The probe's "probe: NAME VALUE" lines.
figure() { tr -d '\r' <"$1" | awk -v n="$2" '$1 == "probe:" && $2 == n { print $3 }'; }
for dir in "S$kit_size" WIDE; do
  slots=256
  [[ $dir == WIDE ]] && slots=32767
  for action in make apply; do
    out=$work/$dir/P$(echo "$action" | tr a-z A-Z).OUT
    taken=$(($(figure "$out" dos_free_before) - $(figure "$out" dos_free_least)))
    printf '%5d slots /%-5s conventional memory peak %d KiB (64 KiB segment + %d bytes beside it);' \
      "$slots" "$action" $(((65536 + taken + 1023) / 1024)) "$taken"
    printf ' near heap %d of %d bytes, stack %d of %d bytes\n' \
      "$(figure "$out" heap_peak)" "$(figure "$out" heap_bytes)" \
      "$(figure "$out" stack_peak)" "$(figure "$out" stack_bytes)"
  done
done
# TILEPROB's image is larger than TILEFIX.EXE's, its heap smaller by as
# much; the heap's high-water mark is the same run's.
map_value() { sed -n "s/^ *0x\([0-9a-f]*\) *$2 = .*/\1/p" "$1"; }
heap=$(($((16#$(map_value "$dos/tool/CMakeFiles/TILEFIX.dir/link.map" kit_heap_end))) - \
  $((16#$(map_value "$dos/tool/CMakeFiles/TILEFIX.dir/link.map" kit_image_end)))))
peak=$(figure "$work/WIDE/PMAKE.OUT" heap_peak)
printf 'TILEFIX.EXE: %d bytes; its near heap %d bytes, %d left at the peak of /make\n' \
  "$(stat -c %s "$work/TILEFIX.EXE")" "$heap" $((heap - peak))

if [[ ${TRACE:-0} != 0 ]]; then
  log=$(mktemp)
  if ! { cmake -S "$src" --preset dos -B "$build/dos-trace" -DKIT_DOS_TRACE=ON &&
    cmake --build "$build/dos-trace" --target TILEFIX -j 2; } >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "FAIL: the traced build failed"
    exit 1
  fi
  rm -f "$log"
  cp "$build/dos-trace/bin/TILEFIX.EXE" "$work/TILETRAC.EXE"
  {
    echo '@echo off'
    for dir in MAKE APPLY; do
      echo "cd \\S$kit_size\\$dir"
      [[ $dir == MAKE ]] && echo 'if exist TILES012.DFF del TILES012.DFF'
      [[ $dir == APPLY ]] && echo 'if exist TILES012.ART del TILES012.ART'
      echo 'if exist CALLS.LOG del CALLS.LOG'
      echo "C:\\TILETRAC.EXE 12 /$(echo "$dir" | tr A-Z a-z) > NUL"
    done
  } | sed 's/$/\r/' >"$work/TRACE.BAT"
  DOSBOX_CYCLES=auto bash "$src/tests/dos/run_dosbox.sh" "$work" TRACE.BAT 600
  for dir in MAKE APPLY; do
    echo "== TILEFIX.EXE 12 /$(echo "$dir" | tr A-Z a-z), $smallest MiB, every DOS call on the emulated clock (cycles=auto) =="
    tr -d '\r' <"$work/S$kit_size/$dir/CALLS.LOG" | awk -v list="$TRACE" '
      function ms(t) { return t / 1193.182 }
      {
        f = $1; bytes = $5; before = $6; after = $7
        if (NR == 1) { first = before; last = before }
        work_ms = ms(before - last)
        if (NR > 1) work += work_ms
        big = (f == 63 || f == 64) && bytes > 750
        if (big) { transfers++; in_transfers += ms(after - before) }
        if (f == 64 && bytes >= 32768 && start == "") start = sprintf("%.1f ms", ms(before - first))
        calls++
        moved = (f == 63 || f == 64) ? sprintf("%6d bytes", bytes) : "            "
        if (list == 2) printf "  %02Xh %s at %8.2f ms, after %5.2f ms of work, took %5.2f ms\n", f, moved, ms(before - first), work_ms, ms(after - before)
        last = after
      }
      END {
        printf "  %.1f ms in all: %d calls; %d reads and writes of more than 750 bytes, %.1f ms in them;\n", ms(last - first), calls, transfers, in_transfers
        printf "  %.1f ms of work between calls; the first write of 32 KiB or more began after %s\n", work, start == "" ? "none" : start
      }'
  done
fi
