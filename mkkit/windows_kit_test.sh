#!/usr/bin/env bash
# windows_kit_test.sh POSIX_BIN WINDOWS_BIN HARNESS
#
# A Windows kit with the Windows programs of this build, proven under wine:
# POSIX_BIN's mkkit (the POSIX programs that the Windows build's test
# posix_tools_build makes) on the generated sample with WINDOWS_BIN's
# INSTALL.EXE and TILEFIX.EXE.  Then the proof failing on its own: with
# HARNESS (a Windows program that rebuilds nothing: it ends with status 2,
# its usage) in TILEFIX.EXE's place the POSIX installation still passes and
# the one under wine does not.
# Wine is set up by the caller (scripts/windows_wine.sh, the environment).
set -euo pipefail

usage='usage: windows_kit_test.sh POSIX_BIN WINDOWS_BIN HARNESS'
bin=${1:?$usage}
windows_bin=${2:?$usage}
harness=${3:?$usage}

fail() {
  echo "FAIL: $*"
  exit 1
}
command -v wine >/dev/null 2>&1 || fail "wine not found: install the Debian packages wine and wine64"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game" "$work/art" "$work/addon"
"$bin/mksample" game "$work/game" >/dev/null
"$bin/mksample" modified "$work/art" >/dev/null
printf '// capture the flag game code\n' >"$work/addon/GAME.CON"
printf 'level one\n' >"$work/addon/CTF1.MAP"

status=0
(cd "$work" && "$bin/mkkit" --group game/DUKE3D.GRP --files addon --out CTFKIT --no-dos --windows "$windows_bin" \
  art/TILES012.ART) >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt" "$work/err.txt"
[[ $status == 0 ]] || fail "mkkit ended with status $status"
[[ ! -s $work/err.txt ]] || fail "mkkit wrote on standard error"
for line in \
  "no DOS programs (--no-dos): CTFKIT installs on a POSIX host only, CTFKIT-WIN on Windows" \
  "Windows programs INSTALL.EXE, TILEFIX.EXE from $windows_bin, in CTFKIT-WIN" \
  "zip CTFKIT-WIN.ZIP: 5 files" \
  "proof (POSIX installer): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte" \
  "proof (Windows installer under wine): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte" \
  "proof (Windows installer under wine): the 4 files of the copy list copied, each equal to the kit's" \
  "made CTFKIT-WIN and CTFKIT-WIN.ZIP"; do
  grep -qxF -- "$line" "$work/out.txt" || fail "no line: $line"
done
listing=$(unzip -Z1 "$work/CTFKIT-WIN.ZIP")
expected='CTFKIT-WIN/
CTFKIT-WIN/CTF1.MAP
CTFKIT-WIN/GAME.CON
CTFKIT-WIN/INSTALL.EXE
CTFKIT-WIN/TILEFIX.EXE
CTFKIT-WIN/TILES012.DFF'
[[ $listing == "$expected" ]] || fail "the Windows zip lists:"$'\n'"$listing"
for program in INSTALL.EXE TILEFIX.EXE; do
  cmp -s "$work/CTFKIT-WIN/$program" "$windows_bin/$program" || fail "the kit's $program is not the Windows build's"
done
echo "ok windows_kit"

mkdir "$work/child-win" "$work/out-child"
cp "$windows_bin/INSTALL.EXE" "$work/child-win/"
cp "$harness" "$work/child-win/TILEFIX.EXE"
status=0
(cd "$work" && "$bin/mkkit" --group game/DUKE3D.GRP --out out-child/kit --no-dos --windows child-win art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] || fail "status $status with a Windows TILEFIX.EXE that rebuilds nothing"
grep -qxF "proof (POSIX installer): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte" \
  "$work/out.txt" || fail "the POSIX proof did not pass: $(cat "$work/out.txt")"
expected='mkkit: proof failed (Windows installer under wine): it ended with status 1 (its last line:    TILEFIX failed with status 2.  The add-on is not complete.)'
[[ $(cat "$work/err.txt") == "$expected" ]] || fail "standard error: $(cat "$work/err.txt")"
[[ -z $(ls -A "$work/out-child") ]] || fail "left behind: $(ls -A "$work/out-child")"
echo "ok windows_proof_fails"
