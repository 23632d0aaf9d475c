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
#            and the journal that the run leaves there alike but for what
#            each host makes its own (journal_lines)
#   undo     the whole installation, then --undo, its answer piped in:
#            every line alike, and the game directory as before the
#            installation, byte for byte, stamp and bits
#   failed   the same as whole with a patch that the tool refuses: its
#            lines, the tool's status, and the one line saying the game
#            directory was put back, which it is (no journal left)
#   blocked  the same as whole with a directory in the game directory under
#            a name that the copies write: the run-time error report, the
#            rollback's lines after it, and the game directory as before
#   resume   the whole installation, its journal's end mark taken away (as
#            a run killed after its last step leaves it), then the
#            installation again with Y to the offer to undo that one first:
#            every line alike, and the game directory as after whole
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
#   alone_undo
#            the whole installation piped in, then INSTALL.EXE --undo alone
#            on its console: the prompt's screen, heading and all, as the
#            POSIX installer's lines up to there draw it, the last screen
#            as its lines draw it, and the game directory as before
# (A run without an interpreter is not among them: wine sets COMSPEC to its
# own cmd.exe whatever the environment says.)
# Wine is set up by the caller (scripts/windows_wine.sh, the environment).
# KEEP_WORK=1 keeps the scratch folder, to look at after a failure.
set -euo pipefail

usage="usage: install_cases.sh POSIX_BIN INSTALL.EXE TILEFIX.EXE whole|undo|failed|enter|missing|console|alone|alone_enter|alone_missing|alone_undo [HARNESS]"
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
trap '[[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"' EXIT
# shellcheck source=scripts/sample_kit.sh
. "$(dirname "$0")/../../scripts/sample_kit.sh"
# Both sides from one game and one kit, so that they differ only by what
# the runs did.
mkdir "$work/game" "$work/kit" "$work/patch"
sample_game "$work/game" '\r\n'
sample_kit "$work/kit" "$work/patch" "$work/game" TILES012.DFF '\r\n' >/dev/null
# A patch cut short: the tool refuses it, after every copy.
[[ $case == failed ]] && truncate -s 100 "$work/kit/TILES012.DFF"
# A copy that cannot be put in place, after the first one.
[[ $case == blocked ]] && mkdir "$work/game/FLAGS.CON"
for side in posix windows; do
  cp -a "$work/game" "$work/$side-game"
  cp -a "$work/kit" "$work/$side-kit"
done
cp "$bin/installer" "$bin/command.com" "$work/posix-kit/"
# The tool under the Windows kit's name on both sides, so that both copy it.
cp "$bin/TILEFIX" "$work/posix-kit/TILEFIX.EXE"
cp "$install_exe" "$work/windows-kit/INSTALL.EXE"
cp "$tilefix_exe" "$work/windows-kit/TILEFIX.EXE"

case $case in
  whole | undo | failed | blocked | resume | console | alone | alone_undo) posix_answer=../posix-game windows_answer='..\windows-game' ;;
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
# An undo's run, and a resumed one, come after a whole installation on
# each side.
args=()
answer_end=''
if [[ $case == *undo || $case == resume ]]; then
  [[ $case == *undo ]] && args=(--undo)
  (cd "$work/posix-kit" && printf '%s\n' "$posix_answer" | env PATH=/usr/bin:/bin ./installer >/dev/null 2>&1) ||
    fail "the POSIX installation before the undo failed"
  (cd "$work/windows-kit" && printf '%s\r\n' "$windows_answer" | wine INSTALL.EXE >/dev/null 2>&1) ||
    fail "the Windows installation before the undo failed"
  [[ -f $work/windows-game/INSTJRNL.000 ]] || fail "the Windows installation left no journal to undo"
fi
if [[ $case == resume ]]; then
  sed -i '/^END$/d' "$work/posix-game/INSTJRNL.000" "$work/windows-game/INSTJRNL.000"
  answer_end=Y
fi

posix_status=0
(cd "$work/posix-kit" && printf '%s\n' "$posix_answer" $answer_end |
  env PATH=/usr/bin:/bin ./installer "${args[@]}" >"$work/posix.out" 2>&1) || posix_status=$?
windows_status=0
if ((on_console)); then
  [[ -n $harness ]] || fail "$usage"
  kit=$(winepath -w "$work/windows-kit")
  # A slip corrected with Backspace ("#") on the way.
  harnessed=$(wine "$harness" "${alone[@]}" "$kit" "$kit\\INSTALL.EXE" "${windows_answer}x#" "$(winepath -w "$work/shot")" "${args[@]}") ||
    fail "the harness did not get through the run: $harnessed"
  windows_status=${harnessed#status }
  windows_status=${windows_status%$'\r'}
else
  (cd "$work/windows-kit" && printf '%s\r\n' "$windows_answer" $answer_end |
    wine INSTALL.EXE "${args[@]}" >"$work/windows.out" 2>&1) || windows_status=$?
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
  if [[ $case == alone_undo ]]; then
    # The prompt's screen: the title bar, the undo's heading and the prompt,
    # as the POSIX installer's lines up to the prompt draw them.
    prompt_rows=$(grep -n -F 'Press enter without typing anything' "$work/posix.out" | head -1 | cut -d: -f1)
    head -n "$prompt_rows" "$work/posix.out" | sed 's/ *$//' >"$work/expected-prompt"
    head -n "$prompt_rows" "$work/shotprompt.txt" | sed 's/ *$//' >"$work/screen-prompt"
    grep -q -F 'This removes the add-on' "$work/expected-prompt" || fail "the POSIX undo shows no heading"
    if ! diff -u "$work/expected-prompt" "$work/screen-prompt" >"$work/diff"; then
      echo "FAIL: the undo's prompt screen is not the one the lines draw:"
      head -40 "$work/diff"
      failed=1
    fi
  fi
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
# A journal as both hosts must write it: each host's own temporaries' names
# (a process id and a serial), stamps to Windows' 100 ns, the run's own
# stamp of TILES012.ART, and the size and stamp of each side's own tool
# left out.
journal_lines() {
  sed -E 's/\.tmp[0-9]+-[0-9]+/.tmp/; s/^((COPY|WRITTEN) TILEFIX\.EXE) .*/\1/; s/^(WRITTEN TILES012\.ART [0-9]+) .*/\1/
    s/( [0-9]+\.[0-9]{7})[0-9]{2}( |$)/\100\2/g' "$1"
}
for journal in "$work"/posix-game/INSTJRNL.* "$work"/windows-game/INSTJRNL.*; do
  [[ -f $journal ]] || continue
  other=${journal/posix-game/windows-game}
  [[ $other == "$journal" ]] && other=${journal/windows-game/posix-game}
  [[ -f $other ]] || {
    echo "FAIL: ${journal#"$work"/} has no match on the other side"
    failed=1
    continue
  }
  [[ $journal == */posix-game/* ]] || continue
  if ! diff -u <(journal_lines "$journal") <(journal_lines "$other") >"$work/diff"; then
    echo "FAIL: the journals differ:"
    head -40 "$work/diff"
    failed=1
  fi
done
# The game directories alike, file for file, byte for byte (the tools the
# kits copied in are each side's own, and so are the journals' stamps).
if [[ $case == undo || $case == failed || $case == blocked || $case == alone_undo ]]; then
  # As before the installation: stamps and bits too, on both sides.
  state() { (cd "$1" && find . -mindepth 1 -printf '%P %y %s %T@ %m\n' | sort); }
  for side in posix windows; do
    if ! diff -u <(state "$work/game") <(state "$work/$side-game") >"$work/diff" ||
      ! diff -r "$work/game" "$work/$side-game" >>"$work/diff"; then
      echo "FAIL: the $side game directory is not as before the installation:"
      head -20 "$work/diff"
      failed=1
    fi
  done
fi
rm -f "$work/posix-game/TILEFIX.EXE" "$work/windows-game/TILEFIX.EXE"
if ! diff -r -x 'INSTJRNL.*' "$work/posix-game" "$work/windows-game" >"$work/diff"; then
  echo "FAIL: the game directories differ:"
  head -20 "$work/diff"
  failed=1
fi
if [[ $case == whole || $case == resume || $case == console || $case == alone ]]; then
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
