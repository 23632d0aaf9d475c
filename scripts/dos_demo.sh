#!/usr/bin/env bash
# Builds the DOS programs and runs a whole installation of the add-on in
# DOSBox: a generated game directory (no game data) as D:\DUKE3D and the
# add-on kit, with INSTALL.EXE and the DOS TILEFIX.EXE, as C:\KIT, laid out
# as scripts/install_demo.sh lays them out.  With a display (DISPLAY set)
# DOSBox opens a window, where you type the game directory and press a key
# at each pause; without one the answer is piped in from a file.  Afterwards
# the script prints the final screen as text (SCRDUMP's dump of the text
# screen) and what changed in the game directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/packages.sh
. scripts/sample_kit.sh
kit_setup dos

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
# The DOS programs, and the POSIX TILEFIX and mksample that make the sample
# files and the patch.
cmake --preset dos >/dev/null
cmake --build build/dos -j "$jobs" --target install_exe TILEFIX scrdump
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target TILEFIX mksample

bin=$root/build/bin
dos=$root/build/dos
demo=$root/build/dos-demo
c=$demo/c
d=$demo/d
kit=$c/KIT
game=$d/DUKE3D
work=$demo/work
rm -rf "$demo"
mkdir -p "$kit" "$game" "$work"

echo
echo "== the game directory, D:\\DUKE3D (generated, no game data): $game =="
sample_game "$game" '\r\n'
ls -l --time-style=long-iso "$game"

echo
echo "== the add-on kit, C:\\KIT: $kit =="
sample_kit "$kit" "$work" "$game" TILES012.DFF '\r\n'
cp "$dos/bin/INSTALL.EXE" "$dos/bin/INSTUNDO.EXE" "$dos/bin/TILEFIX.EXE" "$kit/"
ls -l --time-style=long-iso "$kit"
cp "$dos/test-bin/SCRDUMP.COM" "$c/"
cp -a "$game" "$work/before"

# DOSBox's own shell runs the batch; INSTALL.EXE finds it as Z:\COMMAND.COM
# along PATH, and it starts the TILEFIX.EXE copied into D:\DUKE3D.  The
# installer leaves D: current, so what follows it names its drive.
answer='D:\DUKE3D'
window=
[ -n "${DISPLAY:-}" ] && window=yes
if [ -n "$window" ]; then
  run='INSTALL'
else
  printf '%s\r\n' "$answer" >"$c/KEYS.TXT"
  run='INSTALL < C:\KEYS.TXT'
fi
{
  echo '@echo off'
  echo 'cd \KIT'
  echo "$run"
  echo 'if errorlevel 1 goto failed'
  echo 'echo 0>C:\STATUS.TXT'
  echo 'goto done'
  echo ':failed'
  echo 'echo 1>C:\STATUS.TXT'
  echo ':done'
  echo 'C:\SCRDUMP C:\SCREEN.BIN'
  if [ -n "$window" ]; then
    echo 'C:'
    echo 'echo.'
    echo 'echo The installation has ended; the window closes at the next key.'
    echo 'pause'
  fi
} | sed 's/$/\r/' >"$c/RUN.BAT"

cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$c"
mount d "$d"
c:
call RUN.BAT
exit
CONF

echo
if [ -n "$window" ]; then
  echo "== the installer, in a DOSBox window =="
  echo "It asks for the game directory.  Type:   $answer"
  echo "and then press a key at each of the two pauses."
  HOME=$work dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 || {
    cat "$work/dosbox.log"
    echo "DOSBox failed"
    exit 1
  }
else
  echo "== the installer, headless, with the answer \"$answer\" piped in =="
  HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 120 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 || {
    cat "$work/dosbox.log"
    echo "DOSBox failed or did not finish within 120 s"
    exit 1
  }
fi

echo
echo "== the screen after the installer (SCRDUMP) =="
if [ -f "$c/SCREEN.BIN" ]; then
  # Every other byte is a character of code page 437; the others are the
  # colours, left out here.
  od -An -v -tu1 -w2 "$c/SCREEN.BIN" |
    awk '{ printf "%c", $1; if (++n % 80 == 0) printf "\n" }' |
    { iconv -f CP437 -t UTF-8 2>/dev/null || LC_ALL=C tr '\200-\377' '#'; } |
    sed 's/ *$//'
else
  echo "(no screen dump: the run did not get that far)"
fi

# The batch tells 0 from the rest with `if errorlevel 1`.
status=$(tr -dc '0-9' <"$c/STATUS.TXT" 2>/dev/null || true)
echo
case $status in
  0) echo "== INSTALL.EXE ended with status 0 ==" ;;
  1) echo "== INSTALL.EXE ended with a status of 1 or more ==" ;;
  *) echo "== INSTALL.EXE did not end (no status) ==" && status=1 ;;
esac
echo
echo "== what changed in the game directory =="
changed=0
for f in "$game"/*; do
  name=$(basename "$f")
  if [ ! -e "$work/before/$name" ]; then
    printf '  new      %-13s %8s bytes\n' "$name" "$(stat -c %s "$f")"
    changed=1
  elif ! cmp -s "$f" "$work/before/$name"; then
    printf '  replaced %-13s %8s bytes (the old one is in a backup)\n' "$name" "$(stat -c %s "$f")"
    changed=1
  fi
done
[ "$changed" = 1 ] || echo "  (nothing)"
echo
if [ -f "$game/TILES012.ART" ] && cmp -s "$game/TILES012.ART" "$work/TILES012.ART"; then
  echo "TILES012.ART was rebuilt in D:\\DUKE3D by the DOS TILEFIX from DUKE3D.GRP and"
  echo "TILES012.DFF; it equals the modified TILES012.ART the patch was made from."
else
  echo "TILES012.ART in the game directory is missing or differs from the modified one."
  status=1
fi
echo "(files in $demo)"
[ "$status" = 0 ]
