#!/usr/bin/env bash
# build_dos.sh SOURCE_DIR DOS_BUILD_DIR
#
# Configures and builds the DOS programs with the `dos` preset into
# DOS_BUILD_DIR: TILEFIX.EXE from the tool's core, INSTALL.EXE from the
# installer's, and the test programs.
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
map=$build/installer/CMakeFiles/install_exe.dir/link.map
symbol() { sed -n "s/^ *0x\([0-9a-f]*\) *$1 = .*/\1/p" "$map"; }
echo "ok INSTALL.EXE: $(stat -c %s "$build/bin/INSTALL.EXE") bytes, a block of $((16#$(symbol kit_block_size))) bytes," \
  "$((16#$(symbol kit_resident_size))) during the command" \
  "(image and data to $((16#$(symbol kit_image_end))), heap $((16#$(symbol kit_heap_end) - 16#$(symbol kit_image_end)))," \
  "stack $((16#$(symbol kit_resident_size) - 16#$(symbol kit_heap_end))), transient code $((16#$(symbol kit_transient_size))))," \
  "$((65536 - 16#$(symbol kit_block_size))) bytes of the segment left"
