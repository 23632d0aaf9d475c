#!/usr/bin/env bash
# install_cases.sh POSIX_BIN INSTALL.EXE TILEFIX.EXE CASE [HARNESS]
#
# One installation with INSTALL.EXE under wine next to the same installation
# with the POSIX installer, its answer piped in (POSIX_BIN holds installer,
# command.com, TILEFIX and mksample): the same game directory and kit from
# scripts/sample_kit.sh, the kit holding the Windows programs for the one
# and the POSIX ones for the other.  The exit status and every file left in
# the game directory must be alike, and the tool must have rebuilt
# TILES012.ART where the run got that far.
#   whole    the answer piped in (the stream form), the game directory as a
#            relative path: copies, backups, the command through the
#            interpreter, the closing notes; every line alike (CR LF on
#            Windows, its paths with "\" for "/")
#   enter    the same with Enter alone: nothing happens
#   missing  the same with a directory that is not there
#   console  INSTALL.EXE on a console of its own, the answer (a slip in it
#            taken back with Backspace) and the keys typed by HARNESS
#            (console_harness.cc), which takes the screen at
#            both pauses: each as the POSIX installer's lines up to that
#            pause draw it on a DOS screen (the last 25, an earlier pause's
#            line blanked by the key's inserted line), the pause in light red
#   alone, alone_enter, alone_missing
#            the console case, and Enter alone and a missing directory, with
#            INSTALL.EXE alone on its console (the harness's --alone), as
#            when started by a double-click: at each of these ends the run
#            asks for a key before its window goes, on the row below the
#            last screen's lines, in the pause's light red, and ends only at
#            that key
# (A run without an interpreter is not among them: wine sets COMSPEC to its
# own cmd.exe whatever the environment says.)
# Wine is set up by the caller (scripts/windows_wine.sh, the environment).
set -euo pipefail

usage="usage: install_cases.sh POSIX_BIN INSTALL.EXE TILEFIX.EXE whole|enter|missing|console|alone|alone_enter|alone_missing [HARNESS]"
bin=${1:?$usage}
install_exe=${2:?$usage}
tilefix_exe=${3:?$usage}
case=${4:?$usage}
harness=${5:-}

fail() {
  echo "FAIL: $*"
  exit 1
}
command -v wine >/dev/null 2>&1 || fail "wine not found: install the Debian packages wine and wine64"
for program in installer command.com TILEFIX mksample; do
  [[ -x $bin/$program ]] || fail "$bin/$program is missing: the POSIX programs were not built"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=scripts/sample_kit.sh
. "$(dirname "$0")/../../scripts/sample_kit.sh"
# Both sides from one game and one kit, so that they differ only by what
# the runs did.
mkdir "$work/game" "$work/kit" "$work/patch"
sample_game "$work/game" '\r\n'
sample_kit "$work/kit" "$work/patch" "$work/game" TILES012.DFF '\r\n' >/dev/null
for side in posix windows; do
  cp -a "$work/game" "$work/$side-game"
  cp -a "$work/kit" "$work/$side-kit"
done
cp "$bin/installer" "$bin/TILEFIX" "$bin/command.com" "$work/posix-kit/"
cp "$install_exe" "$work/windows-kit/INSTALL.EXE"
cp "$tilefix_exe" "$work/windows-kit/TILEFIX.EXE"

case $case in
  whole | console | alone) posix_answer=../posix-game windows_answer='..\windows-game' ;;
  enter | alone_enter) posix_answer='' windows_answer='' ;;
  missing | alone_missing) posix_answer=../nogame windows_answer='..\nogame' ;;
  *) fail "$usage" ;;
esac
on_console=0
alone=()
case $case in
  console) on_console=1 ;;
  alone*) on_console=1 alone=(--alone) ;;
esac

posix_status=0
(cd "$work/posix-kit" && printf '%s\n' "$posix_answer" |
  env PATH=/usr/bin:/bin ./installer >"$work/posix.out" 2>&1) || posix_status=$?
windows_status=0
if ((on_console)); then
  [[ -n $harness ]] || fail "$usage"
  kit=$(winepath -w "$work/windows-kit")
  # A slip corrected with Backspace ("#") on the way.
  harnessed=$(wine "$harness" "${alone[@]}" "$kit" "$kit\\INSTALL.EXE" "${windows_answer}x#" "$(winepath -w "$work/shot")") ||
    fail "the harness did not get through the run: $harnessed"
  windows_status=${harnessed#status }
  windows_status=${windows_status%$'\r'}
else
  (cd "$work/windows-kit" && printf '%s\r\n' "$windows_answer" |
    wine INSTALL.EXE >"$work/windows.out" 2>&1) || windows_status=$?
fi

# Windows' paths as POSIX spells them ("\" as "/": the kit's own texts hold
# none), each side's game directory as the POSIX side's; the rest alike.
spelled_as_on_posix() { sed 's|\\|/|g; s|windows-game|posix-game|g'; }

failed=0
[[ $windows_status == "$posix_status" ]] || {
  echo "FAIL: status $windows_status, the POSIX installer's $posix_status"
  failed=1
}
pauses=()
if [[ $case == console || $case == alone ]]; then pauses=(1 2); fi
if ((on_console)); then
  for n in "${pauses[@]}"; do
    shot=$work/shot$n.txt
    awk -v n=$n '/Press any key to continue\.\.\./ { if (++c == n) { print; exit } next } { print }' \
      "$work/posix.out" | tail -25 >"$work/expected$n"
    head -25 "$shot" | sed 's/ *$//' | spelled_as_on_posix >"$work/screen$n"
    if ! diff -u "$work/expected$n" "$work/screen$n" >"$work/diff"; then
      echo "FAIL: the screen at pause $n is not the one the lines draw:"
      head -40 "$work/diff"
      failed=1
    fi
    # The pause in light red on black, 28 cells at the bottom row's start.
    [[ $(sed -n 50p "$shot" | cut -c1-56) == $(printf '0C%.0s' {1..28}) ]] || {
      echo "FAIL: the pause at pause $n is not light red on black: $(sed -n 50p "$shot" | cut -c1-60)"
      failed=1
    }
  done
  if ((${#alone[@]})); then
    # The last screen as the POSIX installer's lines draw it (a pause's
    # line goes with its key), then the line asking for a key at the start
    # of the next row: as many rows as the screen shows (at an early end
    # the whole screen, its frame too).
    shot=$work/shotend.txt
    hold='Press any key to close this window...'
    { grep -v -x -F "Press any key to continue..." "$work/posix.out" | sed "s/ *$//" && echo "$hold"; } >"$work/expected-end"
    head -25 "$shot" | sed 's/ *$//' | spelled_as_on_posix | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen-end"
    tail -n "$(wc -l <"$work/screen-end")" "$work/expected-end" >"$work/expected-rows"
    if ! diff -u "$work/expected-rows" "$work/screen-end" >"$work/diff"; then
      echo "FAIL: the last screen is not the one the lines draw, with the closing line:"
      head -40 "$work/diff"
      failed=1
    fi
    row=$(grep -n -F "$hold" "$shot" | head -1 | cut -d: -f1)
    column=$(($(sed -n "${row}p" "$shot" | awk -v t="$hold" '{ print index($0, t) }') - 1))
    attributes=$(sed -n "$((row + 25))p" "$shot" | cut -c$((column * 2 + 1))-$(((column + ${#hold}) * 2)))
    [[ -n $row && $attributes == $(printf '0C%.0s' $(seq ${#hold})) ]] || {
      echo "FAIL: the closing line is not light red on black: row $row: $attributes"
      failed=1
    }
  fi
else
  sed 's/\r$//' "$work/windows.out" | spelled_as_on_posix >"$work/windows.lines"
  grep -q $'\r$' "$work/windows.out" || [[ ! -s $work/windows.out ]] || {
    echo "FAIL: INSTALL.EXE's lines do not end in CR LF"
    failed=1
  }
  if ! diff -u "$work/posix.out" "$work/windows.lines" >"$work/diff"; then
    echo "FAIL: the lines differ from the POSIX installer's:"
    head -40 "$work/diff"
    failed=1
  fi
fi
# The game directories alike, file for file, byte for byte (the programs
# the kits copied in are each side's own).  The POSIX installer leaves its
# journal, which the Windows one does not keep yet.
rm -f "$work/posix-game/TILEFIX" "$work/windows-game/TILEFIX.EXE" "$work"/posix-game/INSTJRNL.*
if ! diff -r "$work/posix-game" "$work/windows-game" >"$work/diff"; then
  echo "FAIL: the game directories differ:"
  head -20 "$work/diff"
  failed=1
fi
if [[ $case == whole || $case == console || $case == alone ]]; then
  cmp -s "$work/windows-game/TILES012.ART" "$work/patch/TILES012.ART" || {
    echo "FAIL: TILES012.ART was not rebuilt as the modified file"
    failed=1
  }
  for backup in GAME.000 CTF1.000 README.000; do
    [[ -f $work/windows-game/$backup ]] || {
      echo "FAIL: no backup $backup"
      failed=1
    }
  done
fi
[[ $failed == 0 ]] && echo "ok: $case: the status ($windows_status), the lines or screens and the game directory as with the POSIX installer"
exit "$failed"
