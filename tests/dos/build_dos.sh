#!/usr/bin/env bash
# build_dos.sh SOURCE_DIR DOS_BUILD_DIR
#
# Configures and builds the DOS programs with the `dos` preset into
# DOS_BUILD_DIR: TILEFIX.EXE from the tool's core, and the test programs.
# A core change that builds for POSIX but not for DOS fails here.  The DOSBox
# tests run what this built.
set -euo pipefail

src=${1:?usage: build_dos.sh SOURCE_DIR DOS_BUILD_DIR}
build=${2:?usage: build_dos.sh SOURCE_DIR DOS_BUILD_DIR}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$src" --preset dos -B "$build" && cmake --build "$build" -j 2; } >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: the DOS build failed"
  exit 1
fi
size=$(stat -c %s "$build/bin/TILEFIX.EXE")
image_end=$(sed -n 's/^ *0x\([0-9a-f]*\) *kit_image_end = \.$/\1/p' "$build/tool/CMakeFiles/TILEFIX.dir/link.map")
heap_end=$(sed -n 's/^ *0x\([0-9a-f]*\) *kit_heap_end = .*/\1/p' "$build/tool/CMakeFiles/TILEFIX.dir/link.map")
echo "ok TILEFIX.EXE: $size bytes, image and data to $((16#$image_end)), heap $((16#$heap_end - 16#$image_end)) bytes"
