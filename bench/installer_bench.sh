#!/usr/bin/env bash
# Speed and memory of the installer's copies, each set against what the
# host's own tools take for the same result:
#   - one large file (default 16, 64 and 256 MB) copied over an older one,
#     which the installer backs up first, against `mv` of the old file to
#     its backup name and `cp -p` of the new one;
#   - 2,000 small new files installed into a game directory of 50,000
#     entries against the same into an empty directory: the letter-case
#     lookups must cost in proportion to the files and entries, not to
#     their product.
# The installer runs whole and completes: answer piped in, command.com and
# TILEFIX along PATH, a small generated game (mksample) in every game
# directory and its patch in every kit, so that the tool rebuilds
# TILES012.ART and the installation keeps its copies (a failed one is rolled
# back).  Its fixed part, a run that copies only the patch, is shown on its
# own.  Runs and their partners alternate after one warm-up
# round; the ratio is the median of the RUNS ratios of a run to its partner
# (default 5), the times are medians.  Each run starts from the same
# directory, made again outside the timing.  Peak memory is the peak
# resident set of one run.  It prints figures; it is no test.
#
# Usage: bench/installer_bench.sh BUILD_DIR   (a release build)
#        SIZES_MB="16 64 256" RUNS=5 FILES=2000 ENTRIES=50000 to change what it runs.
set -euo pipefail

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin=$build/bin
for program in $bin/installer $bin/command.com $bin/TILEFIX $bin/mksample; do
  if [[ ! -x $program ]]; then
    echo "$0: $program is missing; build the tree first (cmake --build $1)" >&2
    exit 2
  fi
done
if grep -qs '^KIT_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "note: $build is a sanitizer build; its times and memory say nothing about the release program"
fi

runs=${RUNS:-5}
sizes=${SIZES_MB:-16 64 256}
file_count=${FILES:-2000}
entry_count=${ENTRIES:-50000}
work=$(mktemp -d "$build/installer-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/path"
ln -s "$bin/command.com" "$work/path/command.com"
ln -s "$bin/TILEFIX" "$work/path/TILEFIX"
# The game every game directory holds (a second name of its group file,
# which the installer only reads) and the patch every kit ships.
mkdir "$work/sample"
"$bin/mksample" pair "$work/sample" >/dev/null
(cd "$work/sample" && "$bin/TILEFIX" 12 /make >/dev/null)
game_in() { mkdir -p "$1" && ln "$work/sample/DUKE3D.GRP" "$1/DUKE3D.GRP"; }
patch_in() { mkdir -p "$1" && cp "$work/sample/tiles012.dff" "$1/TILES012.DFF"; }
# What an installation leaves beside the copies it was timed for.
clear_rest() { (cd "$1" && rm -f TILES012.* INSTJRNL.*); }
# The runs as programs of their own, for time(1) to measure: the installer
# run in the current directory (the kit) into game directory $1, and the
# backup of $2/$1 as $2/NAME.000 by a rename followed by cp -p of $1.
cat >"$work/install" <<END
#!/usr/bin/env bash
printf '%s\n' "\$1" | PATH="$work/path:/usr/bin:/bin" exec "$bin/installer"
END
cat >"$work/mv-cp" <<'END'
#!/usr/bin/env bash
mv "$2/$1" "$2/${1%.*}.000" && exec cp -p "$1" "$2/$1"
END
chmod +x "$work/install" "$work/mv-cp"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
med() { printf '%s\n' "$@" | median; }
ratios() { paste -d ' ' <(printf '%s\n' $1) <(printf '%s\n' $2) | awk '{ printf "%.6f\n", $1 / $2 }'; }

# Wall time in seconds of "$@" in directory $1.
seconds() {
  local dir=$1
  shift
  local start end
  start=$EPOCHREALTIME
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

peak_kib() {
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1) || true
  tail -n 1 "$work/rss"
}

row() {  # label, median seconds, MB (or ""), ratio text, peak KiB
  awk -v l="$1" -v t="$2" -v mb="$3" -v r="$4" -v k="$5" 'BEGIN {
    per = mb == "" ? "" : sprintf("%7.3f ms/MB", t * 1000 / mb)
    printf "  %-30s %9.2f ms %13s  %-18s peak %5.2f MiB\n", l, t * 1000, per, r, k / 1024 }'
}

# Did the installer copy what it was to copy?  $1 the kit, $2 the game directory.
check_copied() {
  local name
  for name in "$1"/*; do
    if ! cmp -s "$name" "$2/${name##*/}"; then
      echo "  WARNING: ${name##*/} was not copied"
      return
    fi
  done
}

if ! /usr/bin/time -f %M true >/dev/null 2>&1; then
  echo "$0: GNU time (/usr/bin/time, Debian package time) is needed for the peak memory" >&2
  exit 2
fi

echo "the installer's fixed part (a run that copies only the patch):"
# Every game directory holds the group file, as the installer asks.
patch_in "$work/nokit"
game_in "$work/nogame"
t_fixed=()
for ((i = 0; i <= runs; i++)); do
  clear_rest "$work/nogame"
  t=$(seconds "$work/nokit" "$work/install" "$work/nogame")
  ((i == 0)) || t_fixed+=("$t")
done
fixed=$(med "${t_fixed[@]}")
clear_rest "$work/nogame"
row "installer, only the patch" "$fixed" "" "" "$(peak_kib "$work/nokit" "$work/install" "$work/nogame")"

summary=()
for size_mb in $sizes; do
  dir=$work/large$size_mb
  mkdir -p "$dir/plain"
  game_in "$dir/game"
  patch_in "$dir/kit"
  head -c "$((size_mb * 1048576))" /dev/urandom >"$dir/kit/BIG.DAT"
  head -c "$((size_mb * 1048576))" /dev/urandom >"$dir/old"
  touch -d '1996-01-29 12:00' "$dir/old"
  # The game directory, and the one for mv and cp, as they were before.
  reset_large() {
    rm -f "$dir/game/BIG.DAT" "$dir/game/BIG.000" "$dir/plain/BIG.DAT" "$dir/plain/BIG.000"
    clear_rest "$dir/game"
    cp -p "$dir/old" "$dir/game/BIG.DAT"
    cp -p "$dir/old" "$dir/plain/BIG.DAT"
  }
  t_install=() t_plain=()
  for ((i = 0; i <= runs; i++)); do
    reset_large
    a=$(seconds "$dir/kit" "$work/install" "$dir/game")
    b=$(seconds "$dir/kit" "$work/mv-cp" BIG.DAT "$dir/plain")
    ((i == 0)) && continue
    t_install+=("$a") t_plain+=("$b")
  done
  check_copied "$dir/kit" "$dir/game"
  cmp -s "$dir/old" "$dir/game/BIG.000" || echo "  WARNING: the backup differs from the old file"
  ratio=$(ratios "${t_install[*]}" "${t_plain[*]}" | median)
  # The copy alone: each run less the fixed part.
  copy_ratio=$(ratios "$(printf '%s\n' "${t_install[@]}" | awk -v f="$fixed" '{ print $1 - f }')" "${t_plain[*]}" | median)
  reset_large
  install_peak=$(peak_kib "$dir/kit" "$work/install" "$dir/game")
  reset_large
  plain_peak=$(peak_kib "$dir/kit" "$work/mv-cp" BIG.DAT "$dir/plain")
  echo
  echo "one $size_mb MB file over an older one (medians of $runs paired runs):"
  row "mv to the backup + cp -p" "$(med "${t_plain[@]}")" "$size_mb" "" "$plain_peak"
  row "installer" "$(med "${t_install[@]}")" "$size_mb" "$(printf '%.2fx mv + cp -p' "$ratio")" "$install_peak"
  printf '  %-30s %12s %13s  %.2fx mv + cp -p\n' "installer less its fixed part" "" "" "$copy_ratio"
  summary+=("$(printf '%6s MB over an older file: installer %.2fx mv + cp -p (%.2fx less its fixed part)' "$size_mb" "$ratio" "$copy_ratio")")
  rm -rf "$dir"
done

# Small new files: a kit of $file_count maps, a game directory holding
# $entry_count other entries, and an empty one.
dir=$work/many
game_in "$dir/full"
game_in "$dir/empty"
patch_in "$dir/kit"
for ((i = 0; i < file_count; i++)); do printf 'level %d\n' "$i" >"$dir/kit/L$i.MAP"; done
for ((i = 0; i < entry_count; i++)); do : >"$dir/full/OLD$i.DAT"; done
clear_installed() { (cd "$1" && find . -maxdepth 1 -name 'L*.MAP' -delete) && clear_rest "$1"; }
t_full=() t_empty=()
for ((i = 0; i <= runs; i++)); do
  clear_installed "$dir/full"
  clear_installed "$dir/empty"
  a=$(seconds "$dir/kit" "$work/install" "$dir/full")
  b=$(seconds "$dir/kit" "$work/install" "$dir/empty")
  ((i == 0)) && continue
  t_full+=("$a") t_empty+=("$b")
done
check_copied "$dir/kit" "$dir/full"
check_copied "$dir/kit" "$dir/empty"
ratio=$(ratios "${t_full[*]}" "${t_empty[*]}" | median)
clear_installed "$dir/full"
full_peak=$(peak_kib "$dir/kit" "$work/install" "$dir/full")
clear_installed "$dir/empty"
empty_peak=$(peak_kib "$dir/kit" "$work/install" "$dir/empty")
echo
echo "$file_count new files (medians of $runs paired runs):"
row "into an empty directory" "$(med "${t_empty[@]}")" "" "" "$empty_peak"
row "into $entry_count entries" "$(med "${t_full[@]}")" "" "$(printf '%.2fx empty' "$ratio")" "$full_peak"
summary+=("$(printf '%d files into %d entries: %.2fx into an empty directory' "$file_count" "$entry_count" "$ratio")")

echo
printf '%s\n' "${summary[@]}"
echo "targets: the large copy at most 1.2x mv + cp -p, the installation into $entry_count entries at most 2x the one into an empty directory"
