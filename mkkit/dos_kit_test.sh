#!/usr/bin/env bash
# dos_kit_test.sh SOURCE_DIR BUILD_DIR DOS_BUILD_DIR
#
# A kit with the DOS programs, proven in DOSBox: builds the `dos` preset into
# DOS_BUILD_DIR and runs BUILD_DIR's mkkit on the generated sample with the
# INSTALL.EXE and TILEFIX.EXE of that build.  While the DOS build makes no
# such programs the test says so and counts as skipped (status 77).
set -euo pipefail

usage='usage: dos_kit_test.sh SOURCE_DIR BUILD_DIR DOS_BUILD_DIR'
src=${1:?$usage}
build=${2:?$usage}
dos_build=${3:?$usage}
bin=$build/bin

fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! { cmake -S "$src" --preset dos -B "$dos_build" && cmake --build "$dos_build" -j 2; } >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  fail "the DOS build failed"
fi
dos_bin=$dos_build/bin
for program in INSTALL.EXE TILEFIX.EXE; do
  if [[ ! -f $dos_bin/$program ]]; then
    echo "SKIP: the DOS build makes no $program (in $dos_bin): no DOS kit is tried"
    exit 77
  fi
done
command -v dosbox >/dev/null 2>&1 || fail "dosbox not found: install the Debian package dosbox to run the DOS tests"

mkdir "$work/game" "$work/art" "$work/addon"
"$bin/mksample" game "$work/game" >/dev/null
"$bin/mksample" modified "$work/art" >/dev/null
printf '// capture the flag game code\n' >"$work/addon/GAME.CON"
printf 'level one\n' >"$work/addon/CTF1.MAP"

status=0
(cd "$work" && "$bin/mkkit" --group game/DUKE3D.GRP --files addon --out CTFKIT --dos "$dos_bin" --no-windows art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt" "$work/err.txt"
[[ $status == 0 ]] || fail "mkkit ended with status $status"
[[ ! -s $work/err.txt ]] || fail "mkkit wrote on standard error"
for line in \
  "DOS programs INSTALL.EXE, TILEFIX.EXE from $dos_bin" \
  "proof (POSIX installer): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte" \
  "proof (DOS installer in DOSBox): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte" \
  "proof (DOS installer in DOSBox): the 4 files of the copy list copied, each equal to the kit's"; do
  grep -qxF -- "$line" "$work/out.txt" || fail "no line: $line"
done
listing=$(unzip -Z1 "$work/CTFKIT.ZIP")
for entry in CTFKIT/INSTALL.EXE CTFKIT/INSTUNDO.EXE CTFKIT/TILEFIX.EXE CTFKIT/TILES012.DFF CTFKIT/POSIX/TILEFIX; do
  grep -qxF "$entry" <<<"$listing" || fail "the zip has no $entry"
done
cmp -s "$work/CTFKIT/TILEFIX.EXE" "$dos_bin/TILEFIX.EXE" || fail "the kit's TILEFIX.EXE is not the DOS build's"
echo "ok dos_kit"

# The DOS proof fails on its own: with CHILD.COM in TILEFIX.EXE's place
# (it prints "ok child 12" and rebuilds nothing) the POSIX installation
# still passes and the one in DOSBox does not: INSTALL.EXE sees that the
# tool rebuilt nothing and ends with status 1.
mkdir "$work/child-dos" "$work/out-child"
cp "$dos_bin/INSTALL.EXE" "$dos_bin/INSTUNDO.EXE" "$work/child-dos/"
cp "$dos_build/test-bin/CHILD.COM" "$work/child-dos/TILEFIX.EXE"
status=0
(cd "$work" && "$bin/mkkit" --group game/DUKE3D.GRP --out out-child/kit --dos child-dos --no-windows art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] || fail "status $status with a DOS TILEFIX.EXE that rebuilds nothing"
expected='mkkit: proof failed (DOS installer in DOSBox): INSTALL.EXE ended with an error status (its last line: ok child 12)'
[[ $(cat "$work/err.txt") == "$expected" ]] || fail "standard error: $(cat "$work/err.txt")"
[[ -z $(ls -A "$work/out-child") ]] || fail "left behind: $(ls -A "$work/out-child")"
echo "ok dos_proof_fails"
