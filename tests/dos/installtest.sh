#!/usr/bin/env bash
# installtest.sh DOS_BUILD_DIR MODEL MKSAMPLE TILEFIX CASE
#
# INSTALL.EXE in DOSBox, one case a run, with the DOS programs that
# build_dos.sh made in DOS_BUILD_DIR.  Lays out a generated game directory as
# D:\GAME and an add-on kit as C:\KIT (its patch made by the POSIX TILEFIX),
# runs `INSTALL < C:\KEYS.TXT` from the kit under DOSBox's own shell, takes
# the exit status with `if errorlevel`, and dumps the screen with SCRDUMP
# right after.  Then it checks the files left on both drives, and holds the
# status, the run-time error report and the screen, cell by cell, against
# what MODEL (dos_install_model) makes of the same directories, input, PATH
# and tool output.  The tool's lines in the model are those of the POSIX
# TILEFIX 12 /apply on the same files.
#
# Cases:
#   whole           a whole installation: copies, backups, TILES012.ART rebuilt
#                   by the DOS TILEFIX that DOSBox's COMMAND.COM starts
#   typed           the same, the answer typed on the keyboard (KEYSTUFF puts
#                   the keys into the BIOS buffer), with a typing error
#                   taken back by Backspace
#   screens         the same run through INSTSHOT, which takes the screen
#                   after the tool and before each key press: the copies'
#                   lines and the tool's, which scroll away before the end
#   enter           Enter alone: nothing copied, status 0
#   missing         a game directory that is not there
#   no_group        a game directory without DUKE3D.GRP: refused before any
#                   copy, status 1
#   saved           another add-on's TILES012.ART in the game directory: saved
#                   as TILES012.000 (a copy, DOS has no links) before the tool
#                   replaces it, in the copies' line (INSTSHOT takes the
#                   screens, as for `screens`)
#   no_interpreter  no COMMAND.COM in the game directory or along PATH
#   unreadable      a kit entry that cannot be read (a directory named
#                   FLAG.WAV): the copies before it, then the run-time error
#                   report with DOS's code
#   read_only       a game file that DOSBox's user may not write (README.TXT,
#                   which the kit replaces; DOSBox run as a user, not root):
#                   its backup, then the run-time error report of the create
#                   with code 5, the file as it was
#   full            the game drive a small host tmpfs (DOSBox 0.74 does not
#                   enforce mount -freesize), too small for the kit's large
#                   README.TXT: its copy fails as on a full disk, the
#                   run-time error report, then the rollback's line; the
#                   game directory as before, byte for byte, the journal
#                   gone (skipped, status 77, where mounting is not allowed)
#   undo            INSTALL /U after a whole installation (the player's own
#                   TILES012.ART in the game directory, saved by it) and a
#                   level of the player's written since over one it added:
#                   that level kept and named, the rest as before, journal
#                   gone
#   resume          what a run killed halfway leaves (a copy made, a backup
#                   copy made, an empty temporary not yet recorded, a
#                   journal without its end mark), found by the
#                   next INSTALL: the offer (Y), the undo, then the
#                   installation
#   memory          INSTMEM, the same run in a block like INSTALL.EXE's, with
#                   MEMFREE in place of the tool: the memory the installer
#                   keeps, and what the tool gets; the answer "d:game" in
#                   lower case, relative to drive D's current directory
set -euo pipefail

usage='usage: installtest.sh DOS_BUILD_DIR MODEL MKSAMPLE TILEFIX CASE'
build=${1:?$usage}
model=${2:?$usage}
mksample=${3:?$usage}
posix_tilefix=${4:?$usage}
case=${5:?$usage}

fail() {
  echo "FAIL: $case: $*"
  exit 1
}

command -v dosbox >/dev/null 2>&1 || fail "dosbox not found: install the Debian package dosbox to run the DOS tests"
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
mounted=
trap '[[ -z $mounted ]] || umount "$mounted"; rm -rf "$work"' EXIT
for f in bin/INSTALL.EXE bin/INSTUNDO.EXE bin/TILEFIX.EXE test-bin/INSTMEM.COM test-bin/INSTSHOT.COM test-bin/SCRDUMP.COM \
  test-bin/KEYSTUFF.COM test-bin/MEMFREE.COM; do
  [[ -f $build/$f ]] || fail "the DOS build in $build has no $f"
done
dos_tilefix=$build/bin/TILEFIX.EXE

c=$work/c
d=$work/d
kit=$c/KIT
game=$d/GAME
oracle=$work/oracle
mkdir -p "$kit" "$d" "$oracle"
if [[ $case == full ]]; then
  # Room for the game, the copies but the large README.TXT, and the
  # journal, in pages of 4 KiB as tmpfs counts them.
  mount -t tmpfs -o size=440k tmpfs "$d" 2>/dev/null || { echo "SKIP: $case: cannot mount a tmpfs here"; exit 77; }
  mounted=$d
fi
mkdir -p "$game"

# --- The game and the kit ----------------------------------------------------
# Attribute-only changes never reach a patch; without them the rebuilt
# TILES012.ART equals the modified one byte for byte.
kinds=pixels,sizes,last-pixel,filled,emptied
"$mksample" game "$game" --kinds "$kinds" >/dev/null
"$mksample" modified "$oracle" --kinds "$kinds" >/dev/null
cp "$game/DUKE3D.GRP" "$oracle/"
(cd "$oracle" && "$posix_tilefix" 12 /make >/dev/null) || fail "the POSIX TILEFIX made no patch"
mv "$oracle/TILES012.ART" "$work/MODIFIED.ART"
# What the tool writes on the screen when it rebuilds the file.
(cd "$oracle" && "$posix_tilefix" 12 /apply >"$work/tool.txt") || fail "the POSIX TILEFIX did not apply the patch"
cmp -s "$oracle/TILES012.ART" "$work/MODIFIED.ART" || fail "the POSIX TILEFIX rebuilt another file"

# The game's own files, three of which the kit replaces, and an older
# backup, so that the new one of GAME.CON is GAME.001.  Host names in upper
# case, as DOS spells them.  One replaced file per pattern: DOS copies the
# matches of a pattern in its directory's order, the model in byte order.
printf '// the game'"'"'s own code\r\n' >"$game/GAME.CON"
printf 'an older backup\r\n' >"$game/GAME.000"
printf 'the game'"'"'s first level\r\n' >"$game/CTF1.MAP"
printf 'the game'"'"'s read-me\r\n' >"$game/README.TXT"
# Stamps of another day: DOSBox does not keep the stamp that a copy sets, so
# a backup copy's stamp always differs from its file's, as it does in the
# players' DOSBox, not only when the run falls in another 2-second step.
touch -d '2020-01-02 03:04:06' "$game"/*

cp "$build/bin/INSTALL.EXE" "$build/bin/INSTUNDO.EXE" "$kit/"
cp "$dos_tilefix" "$kit/TILEFIX.EXE"
cp "$oracle/tiles012.dff" "$kit/TILES012.DFF"
printf '// capture the flag game code\r\n' >"$kit/GAME.CON"
printf '// flag definitions\r\n' >"$kit/FLAGS.CON"
printf 'level one\r\n' >"$kit/CTF1.MAP"
printf 'level two\r\n' >"$kit/CTF2.MAP"
printf 'How to play capture the flag.\r\n' >"$kit/README.TXT"
cp "$build/test-bin/SCRDUMP.COM" "$build/test-bin/KEYSTUFF.COM" "$c/"

# The stamp DOS gives a file of the host, as the journal writes it: the
# local date in bits 16-31, the time to two seconds in bits 0-15.
dos_stamp() {
  local y mo dd hh mi ss
  read -r y mo dd hh mi ss < <(date -d "@$(stat -c %Y "$1")" '+%Y %m %d %H %M %S')
  echo $(((((y - 1980) << 9 | 10#$mo << 5 | 10#$dd) << 16) | (10#$hh << 11 | 10#$mi << 5 | 10#$ss / 2)))
}

# --- The case ------------------------------------------------------------------
answer='D:\GAME'
keys=xy                    # the two key presses after the answer
path='Z:\'                 # DOSBox's own, where its COMMAND.COM is
program=INSTALL
typed=
as_user=
case $case in
  whole) ;;
  typed) typed='D:\GAMX#E~xy' ;;
  screens)
    program='INSTSHOT C:\SHOT'
    cp "$build/test-bin/INSTSHOT.COM" "$kit/"
    ;;
  enter) answer= ;;
  missing) answer='D:\NOSUCH\GAME' ;;
  no_group) rm "$game/DUKE3D.GRP" ;;
  saved)
    program='INSTSHOT C:\SHOT'
    cp "$build/test-bin/INSTSHOT.COM" "$kit/"
    printf 'another add-on'"'"'s tiles\r\n' >"$game/TILES012.ART"
    ;;
  no_interpreter) path='C:\NOWHERE' ;;
  unreadable) mkdir "$kit/FLAG.WAV" ;;
  read_only)
    as_user=1
    chmod 0755 "$work"
    chmod -R a+rwX "$c" "$d"
    chmod a-w "$game/README.TXT"
    ;;
  full) head -c 400000 /dev/zero | tr '\0' 'r' >"$kit/README.TXT" ;;
  undo)
    printf 'the player'"'"'s own tiles\r\n' >"$game/TILES012.ART"
    ;;
  resume)
    # What a run killed while it saved GAME.CON leaves: TILEFIX.EXE copied,
    # GAME.CON's backup copy made under GAME.001 (DOS has no links), and a
    # journal without its end mark that says so.
    cp "$kit/TILEFIX.EXE" "$game/"
    cp "$game/GAME.CON" "$game/GAME.001"
    touch -d '2020-01-02 03:04:06' "$game/TILEFIX.EXE"
    mark() { echo "$(stat -c %s "$1") $(dos_stamp "$1").000000000"; }
    printf 'INSTALL-JOURNAL 1\nCOPY TILEFIX.EXE %s\nTEMP ~KIT0000.TMP\nWRITTEN TILEFIX.EXE %s\n' \
      "$(mark "$kit/TILEFIX.EXE")" "$(mark "$game/TILEFIX.EXE")" >"$game/INSTJRNL.000"
    printf 'BACKUP GAME.CON GAME.001 %s\nTEMP ~KIT0001.TMP\nBACKUP GAME.CON GAME.001 %s\n' \
      "$(mark "$game/GAME.CON")" "$(mark "$game/GAME.CON")" >>"$game/INSTJRNL.000"
    # The temporary of GAME.CON's copy, made just before the power cut and
    # empty, without its record.
    : >"$game/~KIT0002.TMP"
    # The offer's lines are on the screens taken before the pauses.
    program='INSTSHOT C:\SHOT'
    cp "$build/test-bin/INSTSHOT.COM" "$kit/"
    ;;
  memory)
    answer='d:game'
    program='INSTMEM C:\INSTMEM.TXT'
    cp "$build/test-bin/INSTMEM.COM" "$kit/"
    cp "$build/test-bin/MEMFREE.COM" "$kit/TILEFIX.EXE"
    cp "$build/test-bin/MEMFREE.COM" "$c/"
    ;;
  *) fail "no such case" ;;
esac
[[ $case != resume ]] || answer+=$'\r\nY'
printf '%s\r\n%s' "$answer" "$keys" >"$c/KEYS.TXT"

# The batch: the run, its status by `if errorlevel` (highest first, as each
# is true for its number and above) into STATUS.TXT, then the screen.  The
# run leaves the current drive on D: when it entered the game directory, so
# everything after it is named with its drive.
{
  echo '@echo off'
  echo "set PATH=$path"
  echo "set COMSPEC=${path%\\}\\COMMAND.COM"
  if [[ $case == memory ]]; then
    echo 'set MEMFREE=C:\MEMTOP.TXT'
    echo 'C:\MEMFREE'
    echo 'set MEMFREE=C:\MEMCHILD.TXT'
  fi
  echo 'cd \KIT'
  if [[ $case == undo ]]; then
    echo 'INSTALL /U < C:\KEYS.TXT'
  elif [[ -n $typed ]]; then
    echo "C:\\KEYSTUFF $typed"
    echo "$program"
  else
    echo "$program < C:\\KEYS.TXT"
  fi
  for n in $(seq 255 -1 1); do printf 'if errorlevel %d goto s%03d\n' "$n" "$n"; done
  echo 'echo status 0>C:\STATUS.TXT'
  echo 'goto done'
  for n in $(seq 1 255); do printf ':s%03d\necho status %d>C:\\STATUS.TXT\ngoto done\n' "$n" "$n"; done
  echo ':done'
  echo 'C:\SCRDUMP C:\SCREEN.BIN'
} | sed 's/$/\r/' >"$c/RUN.BAT"

cp -a "$c" "$work/c_before"
cp -a "$d" "$work/d_before"
if [[ $case == undo ]]; then
  # The installation first, in a run of its own; INSTALL /U's model starts
  # from what it left.
  printf 'D:\\GAME\r\nxy' >"$c/KEYS1.TXT"
  printf '@echo off\r\nset PATH=%s\r\nset COMSPEC=Z:\\COMMAND.COM\r\ncd \\KIT\r\nINSTALL < C:\\KEYS1.TXT\r\n' "$path" >"$c/RUN1.BAT"
  "$here/run_dosbox.sh" "$c" RUN1.BAT 20 "$d" || fail "DOSBox did not run the installation"
  rm "$c/RUN1.BAT" "$c/KEYS1.TXT"
  [[ -f $game/INSTJRNL.000 ]] || fail "the installation left no journal"
  # The player's own level since, in place of one that the add-on added.
  printf 'the player'"'"'s own level\r\n' >"$game/CTF2.MAP"
  cp -a "$d" "$work/d_installed"
fi
DOSBOX_AS_USER=$as_user "$here/run_dosbox.sh" "$c" RUN.BAT 20 "$d" || fail "DOSBox did not run the batch"

[[ -f $c/STATUS.TXT ]] || fail "the batch wrote no status: the run did not end"
status=$(tr -d '\r' <"$c/STATUS.TXT" | sed -n 's/^status \([0-9]*\) *$/\1/p')
[[ -f $c/SCREEN.BIN ]] || fail "SCRDUMP wrote no screen"
echo "INSTALL.EXE ended with status $status"

# --- The model's run, and the screen cell by cell --------------------------------
programs=()
[[ $case == no_interpreter ]] || programs=(--program 'Z:\COMMAND.COM')
# What the tool leaves: its lines and the rebuilt file, as the POSIX
# TILEFIX made them; MEMFREE, in the tool's place, writes to a file.
tool=(--tool-output "$work/tool.txt" --tool-makes "TILES012.ART=$oracle/TILES012.ART")
if [[ $case == memory ]]; then
  : >"$work/none.txt"
  tool=(--tool-output "$work/none.txt")
fi
shots=()
[[ $case != screens && $case != saved && $case != resume ]] || shots=(--shots "$c/SHOT")
input=(--input "$c/KEYS.TXT")
[[ -z $typed ]] || input=(--typed "$typed")
extra=()
[[ $case != full ]] || extra=(--write-limit 100000)
model_d=$work/d_before
if [[ $case == undo ]]; then
  extra=(--undo 1)
  model_d=$work/d_installed
fi
if ! "$model" --drive "C=$work/c_before" --drive "D=$model_d" --cd 'C:\KIT' "${input[@]}" \
  --path "$path" --program-directory 'C:\KIT\' "${programs[@]}" "${tool[@]}" "${shots[@]}" "${extra[@]}" \
  --compare "$c/SCREEN.BIN" >"$work/model.txt"; then
  cat "$work/model.txt"
  fail "the screen differs from the model's"
fi
cat "$work/model.txt"
model_status=$(sed -n 's/^status //p' "$work/model.txt")
[[ $status == "$model_status" ]] || fail "status $status, the model's is $model_status"
if [[ $case == screens || $case == saved || $case == resume ]]; then
  echo "ok screens: every cell of the $(grep -c '^shot ' "$work/model.txt") taken during the run and of the last as the model draws them"
else
  echo "ok screen: every cell as the model draws it"
fi

# --- The files ----------------------------------------------------------------
# Names and bytes of a directory's files, one "NAME SUM" line each.
listing() { (cd "$1" && for f in *; do [[ -f $f ]] && echo "$f $(cksum <"$f")"; done) | sort; }
same_file() { cmp -s "$1" "$2" || fail "$3"; }
unchanged() { [[ "$(listing "$1")" == "$(listing "$2")" ]] || fail "$3: $(diff <(listing "$2") <(listing "$1") | tr '\n' ' ')"; }
names_in() { (cd "$1" && ls | sort | tr '\n' ' '); }

unchanged "$kit" "$work/c_before/KIT" "the kit changed"
game_before=$work/d_before/GAME
# The game directory's names afterwards: what was there, what the copies up
# to FROM (a file of the kit, in the order of the copies) add, and the
# rebuilt TILES012.ART when the tool ran.
copied_up_to() {
  local names="CTF1.MAP DUKE3D.GRP GAME.000 GAME.CON README.TXT" f
  for f in TILEFIX.EXE FLAGS.CON GAME.001 CTF1.000 CTF2.MAP TILES012.DFF README.000; do
    names+=" $f"
    [[ $f == "$1" ]] && break
  done
  [[ ${2:-} == rebuilt ]] && names+=" TILES012.ART"
  echo "$names" | tr ' ' '\n' | sort | tr '\n' ' '
}
check_copies() {
  same_file "$game/DUKE3D.GRP" "$game_before/DUKE3D.GRP" "DUKE3D.GRP changed"
  same_file "$game/GAME.000" "$game_before/GAME.000" "the older backup GAME.000 changed"
  for f in "$@"; do
    case $f in
      GAME.001) same_file "$game/$f" "$game_before/GAME.CON" "GAME.001 does not hold the game's GAME.CON" ;;
      CTF1.000) same_file "$game/$f" "$game_before/CTF1.MAP" "CTF1.000 does not hold the game's CTF1.MAP" ;;
      README.000) same_file "$game/$f" "$game_before/README.TXT" "README.000 does not hold the game's README.TXT" ;;
      *) same_file "$game/$f" "$kit/$f" "$f is not the kit's" ;;
    esac
  done
  echo "ok copies and backups: $*"
}
all_copies=(TILEFIX.EXE GAME.CON FLAGS.CON GAME.001 CTF1.MAP CTF1.000 CTF2.MAP TILES012.DFF README.TXT README.000)

case $case in
  whole | typed | screens | saved | resume | undo)
    [[ $status == 0 ]] || fail "status $status, not 0"
    ;;&
  whole | typed | screens | saved | resume)
    check_copies "${all_copies[@]}"
    grep -q '^END' "$game/INSTJRNL.000" || fail "no journal INSTJRNL.000 with its end mark"
    ;;&
  resume)
    od -An -v -tu1 -w2 "$c/SHOT1.BIN" | awk '{ printf "%c", $1 }' >"$work/shot1.txt"
    for line in '   An installation here did not finish (its journal is "INSTJRNL.000").' \
      '   Undo it now (Y/N)? Y' '   The game directory was put back as it was.'; do
      grep -qF "$line" "$work/shot1.txt" || fail "no line \"$line\" on the first screen"
    done
    echo "ok the offer, the undo of the killed run (its copy, its backup copy, its temporary, its journal), then the installation"
    ;;&
  whole | typed | screens | resume)
    [[ "$(names_in "$game")" == "$(echo $(copied_up_to README.000 rebuilt) INSTJRNL.000 | tr ' ' '\n' | sort | tr '\n' ' ')" ]] ||
      fail "the game directory holds: $(names_in "$game")"
    same_file "$game/TILES012.ART" "$work/MODIFIED.ART" "TILES012.ART is not the modified file"
    echo "ok TILES012.ART rebuilt by the DOS TILEFIX, equal to the modified file"
    ;;
  saved)
    [[ "$(names_in "$game")" == "$(echo $(copied_up_to README.000 rebuilt) TILES012.000 INSTJRNL.000 | tr ' ' '\n' | sort | tr '\n' ' ')" ]] ||
      fail "the game directory holds: $(names_in "$game")"
    same_file "$game/TILES012.000" "$game_before/TILES012.ART" "TILES012.000 does not hold the TILES012.ART that was there"
    same_file "$game/TILES012.ART" "$work/MODIFIED.ART" "TILES012.ART is not the modified file"
    # The characters of the screen taken after the tool: the backup's line
    # stands between the copies' lines and the tool's.
    od -An -v -tu1 -w2 "$c/SHOT2.BIN" | awk '{ printf "%c", $1 }' >"$work/shot2.txt"
    grep -qF '  "D:\GAME\TILES012.ART" already exists.  Backed up to "D:\GAME\TILES012.000".' "$work/shot2.txt" ||
      fail "no line of the backup of TILES012.ART on the screen"
    echo "ok the old TILES012.ART saved as TILES012.000, a copy of it, and the rebuilt one in its place"
    ;;
  undo)
    # Undone: every file as before the installation, byte for byte, but the
    # level that the player wrote since, which is kept and named.
    [[ $(tr -d '\r' <"$game/CTF2.MAP") == "the player's own level" ]] || fail "the player's CTF2.MAP was not kept"
    rm "$game/CTF2.MAP"
    screen_text=$(od -An -v -tu1 -w2 "$c/SCREEN.BIN" | awk '{ printf "%c", $1 }')
    grep -qF '"CTF2.MAP" was changed since the installation: it is kept as it is.' <<<"$screen_text" ||
      fail "no line that names the kept CTF2.MAP"
    grep -q 'restored' <<<"$screen_text" || fail "no closing line of the undo"
    ;;&
  no_interpreter | memory | unreadable | read_only | full | undo)
    # Rolled back or undone: every file as before, byte for byte, and no
    # journal left.
    unchanged "$game" "$game_before" "the game directory is not as it was"
    [[ "$(names_in "$game")" == "$(names_in "$game_before")" ]] || fail "the game directory holds: $(names_in "$game")"
    grep -qF 'The game directory was put back as it was.' <(od -An -v -tu1 -w2 "$c/SCREEN.BIN" | awk '{ printf "%c", $1 }') ||
      [[ $case == undo ]] || fail "no line that the game directory was put back"
    echo "ok the game directory as before the run, the journal gone"
    ;;&
  undo)
    echo "ok INSTALL /U: the player's TILES012.ART and every replaced file back, the added ones gone, CTF2.MAP kept"
    ;;
  full)
    grep -q '^report Runtime error 101 ' "$work/model.txt" || fail "not the report of a full disk"
    echo "ok $(sed -n 's/^report //p' "$work/model.txt") on DOS's standard output, status $status"
    ;;
  no_interpreter)
    grep -q '(not found)' "$work/model.txt" || fail "the model found an interpreter"
    echo "ok no interpreter: nothing run, status $status as the model's"
    ;;
  enter | missing | no_group)
    unchanged "$game" "$game_before" "the game directory changed"
    [[ "$(names_in "$d")" == "GAME " ]] || fail "drive D holds: $(names_in "$d")"
    ;;&
  enter)
    [[ $status == 0 ]] || fail "status $status, not 0"
    echo "ok nothing copied"
    ;;
  missing)
    [[ $status != 0 ]] || fail "status 0 for a game directory that is not there"
    echo "ok nothing copied, status $status"
    ;;
  no_group)
    [[ $status == 1 ]] || fail "status $status for a game directory without DUKE3D.GRP, not 1"
    echo "ok nothing copied, status $status"
    ;;
  unreadable)
    grep -q '^report Runtime error' "$work/model.txt" || fail "no run-time error"
    echo "ok $(sed -n 's/^report //p' "$work/model.txt") on DOS's standard output, status $status"
    ;;
  read_only)
    same_file "$game/README.TXT" "$game_before/README.TXT" "the read-only README.TXT changed"
    [[ $(stat -c %a "$game/README.TXT") == 444 ]] || fail "README.TXT has mode $(stat -c %a "$game/README.TXT")"
    grep -qx 'report Runtime error 005 at 0001:0A6B.' "$work/model.txt" || fail "not the create's report"
    [[ $status == 5 ]] || fail "status $status, not 5"
    echo "ok README.TXT kept, read-only; Runtime error 005 at 0001:0A6B. on DOS's standard output, status 5"
    ;;
  memory)
    for f in INSTMEM MEMTOP MEMCHILD; do [[ -f $c/$f.TXT ]] || fail "no $f.TXT"; done
    figure() { tr -d '\r' <"$c/$1.TXT" | sed -n "s/^$2 //p"; }
    block=$(figure INSTMEM block)
    whole=$(figure INSTMEM whole)
    heap=$(figure INSTMEM heap)
    peak=$(figure INSTMEM peak)
    top=$(figure MEMTOP free)
    child=$(figure MEMCHILD free)
    held=$(figure MEMCHILD parent | sed -n 2p)
    stack=$(figure INSTMEM stack)
    stack_peak=$(figure INSTMEM stack_peak)
    echo "block $whole bytes, $block without its transient code, heap $heap bytes, at most $peak in use, $((heap - peak)) never used"
    echo "stack $stack bytes, at most $stack_peak in use"
    echo "during the run of the tool DOS holds $held bytes for the installer (the shell between them)"
    echo "the tool gets $child bytes where a program run from the shell gets $top: $((top - child)) held"
    [[ $held == "$block" ]] || fail "DOS holds $held bytes for the installer, not its block of $block"
    ((peak < heap)) || fail "the heap ran full"
    ((stack_peak < stack)) || fail "the stack ran full"
    ;;
esac
echo "ok $case"
