#!/usr/bin/env bash
# Builds the kit, then shows TILEFIX at work in a generated game directory
# (build/demo): /make turns a modified TILES012.ART into the patch
# tiles012.dff, /apply rebuilds TILES012.ART from DUKE3D.GRP and that patch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/packages.sh
kit_setup build

# Only the programs the demo runs are built; the tests are left to
# scripts/test.sh (without GoogleTest the configure skips them anyway).
cmake -S . -B build >/dev/null
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" --target TILEFIX mksample

bin=$root/build/bin
demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"

echo
echo "== a game directory of generated files (no game data) =="
# Attribute-only changes are left out: they never reach a patch, so with them
# the rebuilt file could not equal the modified one byte for byte.
"$bin/mksample" pair . --kinds pixels,sizes,last-pixel,filled,emptied >/dev/null
ls -l DUKE3D.GRP TILES012.ART

run() {
  echo
  echo "\$ TILEFIX $*"
  local status=0
  "$bin/TILEFIX" "$@" || status=$?
  echo "(exit status $status)"
  return "$status"
}

run 12 /make
ls -l tiles012.dff

echo
echo "== the modified file goes aside; /apply rebuilds it =="
mkdir aside
mv TILES012.ART aside/TILES012.ART
run 12 /apply
ls -l TILES012.ART aside/TILES012.ART

echo
if cmp -s TILES012.ART aside/TILES012.ART; then
  echo "The rebuilt TILES012.ART equals the modified one, byte for byte."
else
  echo "The rebuilt TILES012.ART differs from the modified one:"
  cmp TILES012.ART aside/TILES012.ART || true
  exit 1
fi
echo "(files in $demo)"
