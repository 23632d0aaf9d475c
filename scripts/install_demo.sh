#!/usr/bin/env bash
# Builds the kit and runs a whole installation on generated files: a sample
# game directory (a group file holding TILES012.ART, a GAME.CON, a few files
# the add-on replaces) and a sample add-on kit (tiles012.dff made by TILEFIX
# from a modified TILES012.ART, TILEFIX.EXE, *.CON, *.MAP, *.TXT).  The
# installer runs from the kit directory in this terminal, where you type the
# game directory; without a terminal the answer is piped in.  Afterwards the
# script shows what changed in the game directory, and draws the patch's
# changed tiles, before and after, as a contact sheet (a PNG).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/packages.sh
. scripts/sample_kit.sh
kit_setup build

# Only the programs the demo runs are built; the tests are left to
# scripts/test.sh (without GoogleTest the configure skips them anyway).
cmake -S . -B build >/dev/null
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" --target TILEFIX installer command_com mksample tileview

bin=$root/build/bin
demo=$root/build/install-demo
game=$demo/DUKE3D
kit=$demo/KIT
work=$demo/work
rm -rf "$demo"
mkdir -p "$game" "$kit" "$work"

echo
echo "== the game directory (generated, no game data): $game =="
sample_game "$game" '\n'
ls -l --time-style=long-iso "$game"

echo
echo "== the add-on kit: $kit =="
sample_kit "$kit" "$work" "$game" tiles012.dff '\n'
cp "$bin/TILEFIX" "$kit/TILEFIX.EXE"
ls -l --time-style=long-iso "$kit"

# The installer starts command.com along PATH, and command.com starts TILEFIX.
export PATH="$bin:$PATH"
answer=../DUKE3D
status=0
cd "$kit"
if [ -t 0 ] && [ -t 1 ]; then
  echo
  echo "== the installer =="
  echo "It asks for the game directory.  Type:   $answer"
  echo "(the game directory relative to the kit directory; $game works too)"
  echo "and then press a key at each of the two pauses."
  read -r -p "Press Enter to start the installer... " _
  "$bin/installer" || status=$?
else
  echo
  echo "== the installer, with the answer \"$answer\" piped in =="
  printf '%s\n' "$answer" | "$bin/installer" || status=$?
fi
cd "$root"

echo
echo "== the installer ended with exit status $status =="
echo
echo "== the game directory afterwards =="
ls -l --time-style=long-iso "$game"
echo
echo "Backups (each keeps the date of the file it saved):"
found=0
for backup in "$game"/*.[0-9][0-9][0-9]; do
  [ -e "$backup" ] || continue
  case $(basename "$backup") in INSTJRNL.*) continue ;; esac
  found=1
  printf '  %-14s %s  "%s"\n' "$(basename "$backup")" \
    "$(date -r "$backup" '+%Y-%m-%d %H:%M')" "$(head -c 60 "$backup" | tr -d '\n')"
done
[ "$found" = 1 ] || echo "  (none)"
for journal in "$game"/INSTJRNL.[0-9][0-9][0-9]; do
  [ -e "$journal" ] || continue
  echo "The installation's journal: $(basename "$journal") (\"installer --undo\" removes the add-on again)."
done
echo
if [ -f "$game/TILES012.ART" ] && cmp -s "$game/TILES012.ART" "$work/TILES012.ART"; then
  echo "TILES012.ART was rebuilt in the game directory from DUKE3D.GRP and tiles012.dff;"
  echo "it equals the modified TILES012.ART the patch was made from, byte for byte."
else
  echo "TILES012.ART in the game directory is missing or differs from the modified one."
  if [ "$status" = 0 ]; then status=1; fi
fi
echo
echo "== what the patch changes (tileview list, changed slots) =="
"$bin/tileview" list "$kit/tiles012.dff" --group "$game/DUKE3D.GRP" | grep -E 'against|changed:' || true
sheet=$demo/changes.png
if "$bin/tileview" png "$kit/tiles012.dff" --group "$game/DUKE3D.GRP" -o "$sheet" >/dev/null; then
  echo "The changed tiles, each before and after, as a contact sheet: $sheet"
else
  echo "tileview could not draw the contact sheet."
  if [ "$status" = 0 ]; then status=1; fi
fi
echo "(files in $demo)"
exit "$status"
