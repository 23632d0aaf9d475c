#!/usr/bin/env bash
# Compiles core sources as the DOS host takes them: 16-bit i386 code, no
# exceptions, no RTTI, and of the hosted library only the few headers that
# the core may use.  The sources are the arguments, else the ones listed in
# freestanding_sources.txt.  Stops at the first source that fails, naming it.
set -euo pipefail
cd "$(dirname "$0")/.."

flags=(-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-stack-protector
       -fno-asynchronous-unwind-tables -std=c++20 -Wall -Wextra -Werror -I.)
# A hosted header outside these still compiles here, so each is looked for.
allowed=" algorithm cstddef cstdint cstring memory new optional string string_view vector "
list=freestanding_sources.txt

if [ $# -gt 0 ]; then
  sources=("$@")
else
  if [ ! -f "$list" ]; then
    echo "check_freestanding: no sources given and no $list" >&2
    exit 2
  fi
  mapfile -t sources < <(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$list" || true)
fi

# Without the 32-bit headers every source would fail alike; say why once.
if ! printf '#include <cstdint>\n#include <string>\n' | g++ "${flags[@]}" -x c++ -c - -o /dev/null 2>/dev/null; then
  echo "check_freestanding: g++-multilib headers are missing (g++ -m16 cannot compile <string>): install g++-multilib" >&2
  exit 2
fi

for source in "${sources[@]}"; do
  if ! g++ "${flags[@]}" -c "$source" -o /dev/null; then
    echo "check_freestanding: FAILED: $source does not compile freestanding" >&2
    exit 1
  fi
  # The source and the kit's own headers that it includes.
  files=$(g++ "${flags[@]}" -MM "$source" | sed 's/^[^:]*://; s/\\$//')
  for file in $files; do
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
      case "$allowed" in
        *" $header "*) ;;
        *)
          echo "check_freestanding: FAILED: $source: $file includes <$header>, which the core may not use" >&2
          exit 1
          ;;
      esac
    done
  done
done
echo "check_freestanding: ${#sources[@]} sources compile freestanding"
