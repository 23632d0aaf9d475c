#!/usr/bin/env bash
# hosttest.sh DOS_BUILD_DIR
#
# Runs HOSTTEST and then SCRDUMP of the DOS build in DOS_BUILD_DIR
# (build_dos.sh) in DOSBox (run_dosbox.sh), and fails on any FAIL line, a
# missing "done" line, a child whose output did not come through, or a
# screen dump without what HOSTTEST drew.
set -euo pipefail

build=${1:?usage: hosttest.sh DOS_BUILD_DIR}

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v dosbox >/dev/null 2>&1 || fail "dosbox not found: install the Debian package dosbox to run the DOS tests"
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$build"/test-bin/HOSTTEST.COM "$build"/test-bin/SCRDUMP.COM "$build"/test-bin/CHILD.COM "$work"/
printf 'xy\r\nsecond line\r\n' >"$work/KEYS.TXT"
# A file that DOSBox's user may not write: DOSBox runs as a user, not root.
printf 'keep' >"$work/RO.DAT"
chmod a-w "$work/RO.DAT"
chmod 0777 "$work"
# DOS batch files want CR LF.  HOSTTEST checks this PATH and these words.
printf '%s\r\n' '@echo off' 'set PATH=C:\BIN;Z:\' 'HOSTTEST alpha  beta < KEYS.TXT > HOST.OUT' \
  'SCRDUMP SCREEN.BIN' >"$work/RUN.BAT"

DOSBOX_AS_USER=1 "$here/run_dosbox.sh" "$work" RUN.BAT 20 || fail "DOSBox did not run the batch"

[[ -f $work/HOST.OUT ]] || fail "HOSTTEST wrote no output"
tr -d '\r' <"$work/HOST.OUT" >"$work/host.txt"
cat "$work/host.txt"

if grep -q '^FAIL' "$work/host.txt"; then fail "HOSTTEST reported failed checks"; fi
tail -n 1 "$work/host.txt" | grep -Eq '^done [0-9]+ ok, 0 failed$' || fail "HOSTTEST did not finish"
[[ "$(cat "$work/RO.DAT")" == keep && $(stat -c %a "$work/RO.DAT") == 444 ]] || fail "RO.DAT changed"
# Lines the children wrote into HOSTTEST's redirected output.
grep -qx 'ok child 3' "$work/host.txt" || fail "the child started through the shell wrote nothing"
grep -qx 'Error: out of memory.' "$work/host.txt" || fail "the child out of memory did not say so"
# The child out of memory while it wrote a whole file named its temporary
# first; the runtime's end removed it.
temporary=$(sed -n 's/^ok child temporary \(~KIT[0-9]*\.TMP\)$/\1/p' "$work/host.txt")
[[ -n $temporary ]] || fail "the child made no temporary"
leftover=$(find "$work" -maxdepth 1 -iname '*.TMP' -printf '%f ')
[[ -z $leftover ]] || fail "the child's end left $leftover"
[[ ! -e $work/CHILD.OUT ]] || fail "the child's unfinished file took its name"

# HOSTTEST left "KIT-SCREEN" in attribute 4Eh at row 2, column 5.
[[ -f $work/SCREEN.BIN ]] || fail "SCRDUMP wrote no screen"
size=$(stat -c %s "$work/SCREEN.BIN")
[[ $size == 4000 ]] || fail "SCREEN.BIN has $size bytes, not 4000"
expected=$(printf 'KIT-SCREEN' | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/ \([0-9a-f][0-9a-f]\)/ \1 4e/g')
actual=$(od -An -tx1 -v -j $(((2 * 80 + 5) * 2)) -N 20 "$work/SCREEN.BIN" | tr -s ' \n' ' ')
[[ ${actual% } == "${expected% }" ]] || fail "SCREEN.BIN row 2: $actual, expected $expected"
echo "ok screen_dump"
