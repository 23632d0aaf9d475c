#!/usr/bin/env bash
# mkkit_test.sh CMAKE BUILD_DIR WILDCARD_PROBE SOURCE_DIR
#
# mkkit on generated sample files (mksample): the kit folder and the zip it
# makes, the proof it prints, the warning for an add-on file that no
# pattern copies, the failures (one line, status 1, nothing left, in any
# locale and on a full disk), publishing both names or neither against a
# process that takes one and against signals, the copy-list patterns it
# names against the installer's match, what it asks kitnames (DOS names,
# letter case, what an installation left), and an installed mkkit and that
# of a plain build finding the programs; the Windows kit beside the DOS
# one, made and published with it.
set -uo pipefail

usage='usage: mkkit_test.sh CMAKE BUILD_DIR WILDCARD_PROBE SOURCE_DIR'
cmake=${1:?$usage}
build=$(cd "${2:?$usage}" && pwd)
probe=${3:?$usage}
src=$(cd "${4:?$usage}" && pwd)
bin=$build/bin
mkkit=$bin/mkkit

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

fail() {
  echo "FAIL $case_name: $*"
  case_failed=1
}

begin() {
  case_name=$1
  case_failed=0
}

end() {
  if ((case_failed)); then failed=$((failed + 1)); else passed=$((passed + 1)) && echo "ok $case_name"; fi
}

# Runs mkkit ARGS... in $work; sets status, out and err.
run_mkkit() {
  status=0
  (cd "$work" && "$mkkit" "$@") >"$work/out.txt" 2>"$work/err.txt" || status=$?
  out=$(cat "$work/out.txt")
  err=$(cat "$work/err.txt")
}

expect_line() {  # expect_line TEXT LINE: LINE is one of the lines of TEXT
  grep -qxF -- "$2" <<<"$1" || fail "no line \"$2\" in:"$'\n'"$1"
}

# The sample: a group file, a modified TILES012.ART with every kind of
# change, and add-on files in mixed letter case.
mkdir -p "$work/game" "$work/art" "$work/addon" "$work/same" "$work/g13" "$work/g100" "$work/other"
"$bin/mksample" game "$work/game" >/dev/null
"$bin/mksample" modified "$work/art" >/dev/null
"$bin/mksample" modified "$work/same" --changed-fraction 0 >/dev/null
"$bin/mksample" game "$work/g13" --tile 13 >/dev/null
"$bin/mksample" game "$work/g100" --slots 100 >/dev/null
printf '// capture the flag game code\n' >"$work/addon/GAME.CON"
printf '// flag definitions\n' >"$work/addon/flags.con"
printf 'level one\n' >"$work/addon/CTF1.MAP"
printf 'How to play.\n' >"$work/addon/ReadMe.txt"
touch -d '1996-01-29 12:00' "$work/addon/GAME.CON"
group=$work/game/DUKE3D.GRP
art=$work/art/TILES012.ART

# The patch as TILEFIX makes it by hand.
mkdir "$work/by-hand"
cp "$group" "$art" "$work/by-hand/"
(cd "$work/by-hand" && "$bin/TILEFIX" 12 /make >/dev/null)

# --- a kit ---------------------------------------------------------------------

begin sample_kit
mkdir "$work/out"
run_mkkit --group game/DUKE3D.GRP --files addon --out out/ctfkit --no-dos --no-windows art/TILES012.ART
[[ $status == 0 ]] || fail "status $status: $err"
[[ -z $err ]] || fail "standard error: $err"
expect_line "$out" "add-on file FLAGS.CON: copied by the installer (*.CON)"
expect_line "$out" "add-on file README.TXT: copied by the installer (*.TXT)"
expect_line "$out" "no DOS programs (--no-dos): the kit installs on a POSIX host only"
expect_line "$out" "zip CTFKIT.ZIP: 8 files"
expect_line "$out" "proof (POSIX installer): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte"
expect_line "$out" "proof (POSIX installer): the 5 files of the copy list copied, each equal to the kit's"
expect_line "$out" "changed slots of TILES012.DFF (tileview list TILES012.DFF):"
expect_line "$out" "made out/CTFKIT and out/CTFKIT.ZIP"
changed=$(sed -n 's|^patch TILES012\.DFF of art/TILES012\.ART (TILEFIX 12 /make: Complete\. There were \([1-9][0-9]*\) changed slots, and [0-9]* slots the same\.)$|\1|p' <<<"$out")
[[ -n $changed ]] || fail "no patch line in: $out"
# tileview's list: the summary and a line for each changed slot, no other.
grep -qE "^TILES012\.DFF against DUKE3D\.GRP: .*: $changed changed, [0-9]+ the same$" <<<"$out" || fail "no tileview summary"
[[ $(grep -c '  changed: ' <<<"$out") == "$changed" ]] || fail "tileview lists not $changed changed slots: $out"
! grep -qE ' same$' <<<"$(grep -v ' the same$' <<<"$out")" || fail "tileview lists slots that are the same"
listing=$(cd "$work/out" && find . -printf '%p %M\n' | LC_ALL=C sort)
expected='. drwxr-xr-x
./CTFKIT drwxr-xr-x
./CTFKIT.ZIP -rw-r--r--
./CTFKIT/CTF1.MAP -rw-r--r--
./CTFKIT/FLAGS.CON -rw-r--r--
./CTFKIT/GAME.CON -rw-r--r--
./CTFKIT/POSIX drwxr-xr-x
./CTFKIT/POSIX/TILEFIX -rwxr-xr-x
./CTFKIT/POSIX/command.com -rwxr-xr-x
./CTFKIT/POSIX/installer -rwxr-xr-x
./CTFKIT/README.TXT -rw-r--r--
./CTFKIT/TILES012.DFF -rw-r--r--'
[[ $listing == "$expected" ]] || fail "the output folder holds:"$'\n'"$listing"
zip_listing=$(unzip -Z1 "$work/out/CTFKIT.ZIP")
expected='CTFKIT/
CTFKIT/CTF1.MAP
CTFKIT/FLAGS.CON
CTFKIT/GAME.CON
CTFKIT/POSIX/
CTFKIT/POSIX/TILEFIX
CTFKIT/POSIX/command.com
CTFKIT/POSIX/installer
CTFKIT/README.TXT
CTFKIT/TILES012.DFF'
[[ $zip_listing == "$expected" ]] || fail "the zip lists:"$'\n'"$zip_listing"
mkdir "$work/unzipped"
unzip -q "$work/out/CTFKIT.ZIP" -d "$work/unzipped" || fail "unzip failed"
diff -r "$work/out/CTFKIT" "$work/unzipped/CTFKIT" >/dev/null || fail "the zip does not hold the folder"
[[ -x $work/unzipped/CTFKIT/POSIX/installer ]] || fail "the zip lost the execute bits"
cmp -s "$work/out/CTFKIT/TILES012.DFF" "$work/by-hand/tiles012.dff" || fail "the patch is not TILEFIX 12 /make's"
cmp -s "$work/out/CTFKIT/POSIX/TILEFIX" "$bin/TILEFIX" || fail "POSIX/TILEFIX is not the built one"
cmp -s "$work/out/CTFKIT/FLAGS.CON" "$work/addon/flags.con" || fail "FLAGS.CON is not the add-on's flags.con"
[[ $(stat -c %Y "$work/out/CTFKIT/GAME.CON") == $(stat -c %Y "$work/addon/GAME.CON") ]] ||
  fail "GAME.CON lost its modification time"
end

# Stand-ins for the DOS programs: what is checked is where they go, their
# modes, and that a TILEFIX.EXE without execute bits in the game directory
# leaves the POSIX installation to POSIX/TILEFIX.
begin kit_with_dos_programs
mkdir "$work/dos" "$work/out-dos"
printf 'MZ installer\n' >"$work/dos/install.exe"
printf 'MZ tool\n' >"$work/dos/TILEFIX.EXE"
chmod 0755 "$work/dos/install.exe" "$work/dos/TILEFIX.EXE"
run_mkkit --group game/DUKE3D.GRP --files addon --out out-dos/ctfkit --dos dos --no-dosbox --no-windows art/TILES012.ART
[[ $status == 0 ]] || fail "status $status: $err"
expect_line "$out" "DOS programs INSTALL.EXE, TILEFIX.EXE from dos"
expect_line "$out" "proof (POSIX installer): TILES012.ART rebuilt in a scratch game directory equals art/TILES012.ART byte for byte"
expect_line "$out" "proof (POSIX installer): the 6 files of the copy list copied, each equal to the kit's"
expect_line "$out" "proof (DOS installer in DOSBox): not tried (--no-dosbox)"
for program in INSTALL.EXE TILEFIX.EXE; do
  [[ $(stat -c %A "$work/out-dos/CTFKIT/$program") == -rw-r--r-- ]] || fail "$program is executable"
  grep -qx "CTFKIT/$program" <<<"$(unzip -Z1 "$work/out-dos/CTFKIT.ZIP")" || fail "the zip has no $program"
done
cmp -s "$work/out-dos/CTFKIT/INSTALL.EXE" "$work/dos/install.exe" || fail "INSTALL.EXE is not the DOS one"
end

# Stand-ins for the Windows programs beside the DOS ones: each kit has its
# own INSTALL.EXE and TILEFIX.EXE at its root, the Windows kit the same
# patches and add-on files (times kept) and no POSIX programs.
begin kit_with_windows_programs
mkdir "$work/win" "$work/out-win"
printf 'MZ windows installer\n' >"$work/win/INSTALL.EXE"
printf 'MZ windows tool\n' >"$work/win/tilefix.exe"
chmod 0755 "$work/win/INSTALL.EXE" "$work/win/tilefix.exe"
run_mkkit --group game/DUKE3D.GRP --files addon --out out-win/ctfkit --dos dos --no-dosbox --windows win --no-wine \
  art/TILES012.ART
[[ $status == 0 ]] || fail "status $status: $err"
[[ -z $err ]] || fail "standard error: $err"
expect_line "$out" "Windows programs INSTALL.EXE, TILEFIX.EXE from win, in CTFKIT-WIN"
expect_line "$out" "zip CTFKIT.ZIP: 10 files"
expect_line "$out" "zip CTFKIT-WIN.ZIP: 7 files"
expect_line "$out" "proof (Windows installer under wine): not tried (--no-wine)"
expect_line "$out" "made out-win/CTFKIT and out-win/CTFKIT.ZIP"
expect_line "$out" "made out-win/CTFKIT-WIN and out-win/CTFKIT-WIN.ZIP"
listing=$(cd "$work/out-win" && find . -maxdepth 1 -printf '%p %M\n' | LC_ALL=C sort)
expected='. drwxr-xr-x
./CTFKIT drwxr-xr-x
./CTFKIT-WIN drwxr-xr-x
./CTFKIT-WIN.ZIP -rw-r--r--
./CTFKIT.ZIP -rw-r--r--'
[[ $listing == "$expected" ]] || fail "the output folder holds:"$'\n'"$listing"
zip_listing=$(unzip -Z1 "$work/out-win/CTFKIT-WIN.ZIP")
expected='CTFKIT-WIN/
CTFKIT-WIN/CTF1.MAP
CTFKIT-WIN/FLAGS.CON
CTFKIT-WIN/GAME.CON
CTFKIT-WIN/INSTALL.EXE
CTFKIT-WIN/README.TXT
CTFKIT-WIN/TILEFIX.EXE
CTFKIT-WIN/TILES012.DFF'
[[ $zip_listing == "$expected" ]] || fail "the Windows zip lists:"$'\n'"$zip_listing"
mkdir "$work/unzipped-win"
unzip -q "$work/out-win/CTFKIT-WIN.ZIP" -d "$work/unzipped-win" || fail "unzip failed"
diff -r "$work/out-win/CTFKIT-WIN" "$work/unzipped-win/CTFKIT-WIN" >/dev/null || fail "the zip does not hold the folder"
cmp -s "$work/out-win/CTFKIT-WIN/INSTALL.EXE" "$work/win/INSTALL.EXE" || fail "the Windows kit's INSTALL.EXE is not the Windows one"
cmp -s "$work/out-win/CTFKIT-WIN/TILEFIX.EXE" "$work/win/tilefix.exe" || fail "the Windows kit's TILEFIX.EXE is not the Windows one"
cmp -s "$work/out-win/CTFKIT/INSTALL.EXE" "$work/dos/install.exe" || fail "the DOS kit's INSTALL.EXE is not the DOS one"
for name in TILES012.DFF CTF1.MAP FLAGS.CON GAME.CON README.TXT; do
  cmp -s "$work/out-win/CTFKIT/$name" "$work/out-win/CTFKIT-WIN/$name" || fail "$name differs between the kits"
done
[[ $(stat -c %Y "$work/out-win/CTFKIT-WIN/GAME.CON") == $(stat -c %Y "$work/addon/GAME.CON") ]] ||
  fail "the Windows kit's GAME.CON lost its modification time"
[[ $(stat -c %A "$work/out-win/CTFKIT-WIN/INSTALL.EXE") == -rw-r--r-- ]] || fail "the Windows INSTALL.EXE is executable"
# Without wine on the PATH (every other program of the system there) the
# proof is not tried, and the line says why.
mkdir "$work/no-wine-path" "$work/out-win-nowine"
for program in /usr/bin/* /bin/*; do
  name=${program##*/}
  [[ $name == wine* || -e $work/no-wine-path/$name ]] || ln -s "$program" "$work/no-wine-path/$name"
done
status=0
(cd "$work" && PATH=$work/no-wine-path "$mkkit" --group game/DUKE3D.GRP --out out-win-nowine/kit --no-dos --windows win \
  art/TILES012.ART) >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 0 ]] || fail "status $status without wine: $(cat "$work/err.txt")"
expect_line "$(cat "$work/out.txt")" "proof (Windows installer under wine): not tried: wine not found (Debian packages wine and wine64)"
end

# A file that no pattern of the copy list takes is named, and still shipped.
begin file_no_pattern_copies
mkdir "$work/addon-doc" "$work/out-doc"
cp "$work/addon/GAME.CON" "$work/addon-doc/"
printf 'notes\n' >"$work/addon-doc/NOTES.DOC"
run_mkkit --group game/DUKE3D.GRP --files addon-doc --out out-doc/ctfkit --no-dos --no-windows art/TILES012.ART
[[ $status == 0 ]] || fail "status $status: $err"
[[ $err == "mkkit: warning: NOTES.DOC: no pattern of the installer's copy list (*.ART TILEFIX.EXE *.CON *.MAP *.WAV *.VOC *.DAT *.BAT *.DFF *.TXT *.ANM) matches it, so the installer will not copy it" ]] ||
  fail "standard error: $err"
expect_line "$out" "proof (POSIX installer): the 2 files of the copy list copied, each equal to the kit's"
[[ -f $work/out-doc/CTFKIT/NOTES.DOC ]] || fail "NOTES.DOC is not in the kit"
grep -qx CTFKIT/NOTES.DOC <<<"$(unzip -Z1 "$work/out-doc/CTFKIT.ZIP")" || fail "NOTES.DOC is not in the zip"
end

# The kit can go into the add-on folder itself: the folder is listed before
# mkkit makes anything there.
begin kit_inside_the_addon_folder
mkdir "$work/addon-in"
cp "$work/addon/GAME.CON" "$work/addon-in/"
run_mkkit --group game/DUKE3D.GRP --files addon-in --out addon-in/kit --no-dos --no-windows art/TILES012.ART
[[ $status == 0 ]] || fail "status $status: $err"
zip_listing=$(unzip -Z1 "$work/addon-in/KIT.ZIP")
expected='KIT/
KIT/GAME.CON
KIT/POSIX/
KIT/POSIX/TILEFIX
KIT/POSIX/command.com
KIT/POSIX/installer
KIT/TILES012.DFF'
[[ $zip_listing == "$expected" ]] || fail "the zip lists:"$'\n'"$zip_listing"
end

# --- failures: one line, status 1, nothing left behind -------------------------------

mkdir "$work/empty" "$work/addon-dir/sub" -p
mkdir "$work/addon-long" "$work/addon-twice" "$work/addon-tool" "$work/addon-art"
printf 'x\n' >"$work/addon-long/LONGNAME.TEXT"
printf 'x\n' >"$work/addon-twice/a.con"
printf 'x\n' >"$work/addon-twice/A.CON"
printf 'x\n' >"$work/addon-tool/tilefix.exe"
cp "$art" "$work/addon-art/"
cp "$art" "$work/other/TILES005.ART"
cp "$art" "$work/other/MYTILES.ART"
mkdir "$work/out-fail"
printf 'another zip\n' >"$work/out-fail/TAKEN-WIN.ZIP"

# Each case: the arguments (| between them), then the line mkkit must write,
# as an extended regular expression.
failures=(
  "--group|g13/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: art/TILES012\.ART does not go with g13/DUKE3D\.GRP: TILEFIX 12 /make says: Error: TILES012\.ART not found in group file\.$"
  "--group|g100/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: art/TILES012\.ART does not go with g100/DUKE3D\.GRP: TILEFIX 12 /make says: Unable to make diff: files are too different\.$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|same/TILES012.ART"
  "^mkkit: same/TILES012\.ART: TILEFIX 12 /make finds no tile that differs from the group file's TILES012\.ART, so the kit would change nothing$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART|other/TILES005.ART"
  "^mkkit: other/TILES005\.ART: the installer rebuilds only TILES012\.ART \(it runs TILEFIX 12 /APPLY\), so a patch of tile file 5 would never be applied$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|other/MYTILES.ART"
  "^mkkit: other/MYTILES\.ART: not named TILESnnn\.ART, so TILEFIX cannot tell its tile file number$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART|art/TILES012.ART"
  "^mkkit: art/TILES012\.ART: a second ART file for tile file 12$"
  "--group|missing/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: missing/DUKE3D\.GRP: no such group file$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|missing/TILES012.ART"
  "^mkkit: missing/TILES012\.ART: no such ART file$"
  "--group|game/DUKE3D.GRP|--files|missing|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: missing: no such folder of add-on files$"
  "--group|game/DUKE3D.GRP|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: no kit folder: give it with --out \(mkkit --help shows the usage\)$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows"
  "^mkkit: no modified ART file given \(mkkit --help shows the usage\)$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--colour|art/TILES012.ART"
  "^mkkit: unknown option --colour \(mkkit --help shows the usage\)$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--dos|empty|art/TILES012.ART"
  "^mkkit: no INSTALL\.EXE and TILEFIX\.EXE in empty: name the folder holding the DOS programs, or make a kit without them with --no-dos$"
  "--group|game/DUKE3D.GRP|--files|addon-dir|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: addon-dir/sub: a folder; the installer copies only the files of the kit folder$"
  "--group|game/DUKE3D.GRP|--files|addon-long|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: addon-long/LONGNAME\.TEXT: not a DOS file name \(up to 8 characters, a dot and up to 3\)$"
  "--group|game/DUKE3D.GRP|--files|addon-twice|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: addon-twice/a\.con: a second file named A\.CON in another letter case$"
  "--group|game/DUKE3D.GRP|--files|addon-tool|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: addon-tool/tilefix\.exe: the kit holds its own TILEFIX\.EXE$"
  "--group|game/DUKE3D.GRP|--files|addon-art|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: addon-art/TILES012\.ART: that is the file the patch TILES012\.DFF rebuilds: give it as a modified ART file, the kit never ships it whole$"
  "--group|game/DUKE3D.GRP|--files|game|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: game/DUKE3D\.GRP: that is the group file, which the kit never ships$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit.x|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: out-fail/kit\.x: the kit folder's name must be a DOS name of up to 8 characters without a dot$"
  "--group|game/DUKE3D.GRP|--out|out/CTFKIT|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: out/CTFKIT exists: remove it or choose another kit folder$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--windows|empty|art/TILES012.ART"
  "^mkkit: no INSTALL\.EXE and TILEFIX\.EXE in empty: name the folder holding the Windows programs, or make no Windows kit with --no-windows$"
  "--group|game|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: game: not a readable file$"
  "--group|game/DUKE3D.GRP|--files|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: game/DUKE3D\.GRP: not a readable folder$"
  "--group|game/DUKE3D.GRP|--out|/|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: /: not a kit folder name$"
  "--group|game/DUKE3D.GRP|--out|missing/kit|--no-dos|--no-windows|art/TILES012.ART"
  "^mkkit: missing: no such folder for the kit$"
  "--group|game/DUKE3D.GRP|--out|out-fail/kit|--no-dos|--windows|win|--no-windows|art/TILES012.ART"
  "^mkkit: --windows and --no-windows exclude each other$"
  "--group|game/DUKE3D.GRP|--out|out-fail/taken|--no-dos|--windows|win|art/TILES012.ART"
  "^mkkit: out-fail/TAKEN-WIN\.ZIP exists: remove it or choose another kit folder$"
)
for ((i = 0; i < ${#failures[@]}; i += 2)); do
  IFS='|' read -r -a args <<<"${failures[i]}"
  begin "failure: ${failures[i]//|/ }"
  before=$(cd "$work" && find out out-fail | LC_ALL=C sort && md5sum out/CTFKIT.ZIP)
  run_mkkit "${args[@]}"
  [[ $status == 1 ]] || fail "status $status"
  [[ $err =~ ${failures[i + 1]} && $err != *$'\n'* ]] || fail "standard error: $err"
  after=$(cd "$work" && find out out-fail | LC_ALL=C sort && md5sum out/CTFKIT.ZIP)
  [[ $before == "$after" ]] || fail "left behind:"$'\n'"$after"
  end
done

# A proof that fails: stand-ins beside a copy of mkkit, the real programs
# but for one fault each.  The kit is still made in full and then thrown
# away.
begin failed_proofs
fake=$work/fake-bin
mkdir "$fake" "$work/out-proof"
cp "$mkkit" "$bin/kitnames" "$bin/installer" "$bin/command.com" "$fake/"
broken_apply() {  # TILEFIX whose /apply rebuilds a file with one pixel byte wrong (its tables right)
  printf '#!/bin/sh\n"%s" "$@" || exit\n' "$bin/TILEFIX"
  # shellcheck disable=SC2016  # the stand-in's own $2
  printf 'case $2 in /[Aa]*) printf X | dd of=TILES012.ART bs=1 seek=3000 conv=notrunc 2>/dev/null ;; esac\n'
}
broken_apply >"$fake/TILEFIX"
chmod +x "$fake/TILEFIX"
# The lines hold no other program's words, so they are the same in every
# locale: none, C and C.UTF-8.  A rebuilt file cut short (which the
# installer itself now refuses) is told by its size, as kitnames compare,
# which mkkit asks, says.
head -c -10 "$art" >"$work/short.art"
for locale in '' C C.UTF-8; do
  status=0
  (cd "$work" && env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES ${locale:+LC_ALL=$locale} \
    "$fake/mkkit" --group game/DUKE3D.GRP --out out-proof/kit --no-dos --no-windows art/TILES012.ART) \
    >/dev/null 2>"$work/err.txt" || status=$?
  [[ $status == 1 ]] || fail "status $status with a TILEFIX that rebuilds a wrong file (locale \"$locale\")"
  [[ $(cat "$work/err.txt") == "mkkit: proof failed (POSIX installer): the TILES012.ART rebuilt in the scratch game directory differs from art/TILES012.ART at byte 3001" ]] ||
    fail "standard error (locale \"$locale\"): $(cat "$work/err.txt")"
  said=$(env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES ${locale:+LC_ALL=$locale} \
    "$bin/kitnames" compare "$work/short.art" "$art" short whole)
  [[ $said == "(one is a prefix of the other: short has $(($(stat -c %s "$art") - 10)) bytes, whole has $(stat -c %s "$art"))" ]] ||
    fail "kitnames compare of a file cut short (locale \"$locale\"): $said"
done
printf '#!/bin/sh\necho "Runtime error 101 at 0001:0AE4."\nexit 101\n' >"$fake/installer"
status=0
(cd "$work" && "$fake/mkkit" --group game/DUKE3D.GRP --out out-proof/kit --no-dos --no-windows art/TILES012.ART) \
  >/dev/null 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] || fail "status $status with an installer that fails"
[[ $(cat "$work/err.txt") == "mkkit: proof failed (POSIX installer): it ended with status 101 (it said: Runtime error 101 at 0001:0AE4.)" ]] ||
  fail "standard error: $(cat "$work/err.txt")"
[[ -z $(ls -A "$work/out-proof") ]] || fail "left behind: $(ls -A "$work/out-proof")"
end

# --- publishing: both names or neither, nothing replaced ----------------------------

# Starts mkkit on the sample with the kit KIT in the folder $work/DIR, held
# at POINT (MKKIT_STOP_AT stops it there); sets pid once it is held.
start_held() {  # start_held POINT DIR [the Windows kit's options: by default none]
  mkdir -p "$work/$2"
  local windows=(--no-windows)
  (($# > 2)) && windows=("${@:3}")
  (cd "$work" && MKKIT_STOP_AT=$1 exec "$mkkit" --group game/DUKE3D.GRP --out "$2/kit" --no-dos "${windows[@]}" art/TILES012.ART) \
    >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  local i state
  for ((i = 0; i < 2000; i++)); do
    state=$(sed -E 's/^.*\) (.).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || break
    [[ $state == T ]] && return 0
    sleep 0.01
  done
  fail "mkkit did not stop at $1"
  kill -KILL "$pid" 2>/dev/null
}

# Lets it go on and waits for its end; sets status and err.
finish_held() {
  kill -CONT "$pid"
  status=0
  wait "$pid" || status=$?
  err=$(cat "$work/err.txt")
}

# What DIR holds, hidden entries too, each with its type and content; with
# "other", all but mkkit's scratch folder.
holding() {
  (cd "$work/$1" && find . -mindepth 1 -maxdepth 1 -printf '%f %y\n' | LC_ALL=C sort |
    if [[ ${2:-} == other ]]; then grep -v '^\.mkkit-'; else cat; fi &&
    for f in *; do [[ -f $f ]] && printf '%s: %s\n' "$f" "$(md5sum <"$f")"; done)
}

# Another process takes a name after mkkit's last look and before it
# publishes: that name is not replaced and the other does not appear.
begin a_name_taken_before_publishing
start_held publish race-zip
printf 'another program\x27s zip\n' >"$work/race-zip/KIT.ZIP"
theirs=$(holding race-zip other)
finish_held
[[ $status == 1 ]] || fail "status $status when KIT.ZIP was taken"
[[ $err == "mkkit: race-zip/KIT.ZIP appeared while mkkit ran: nothing replaced" ]] || fail "standard error: $err"
[[ $(holding race-zip) == "$theirs" ]] || fail "race-zip holds:"$'\n'"$(holding race-zip)"
start_held publish race-dir
mkdir "$work/race-dir/KIT"
theirs=$(holding race-dir other)
finish_held
[[ $status == 1 ]] || fail "status $status when the folder KIT was taken"
[[ $err == "mkkit: race-dir/KIT appeared while mkkit ran: nothing replaced" ]] || fail "standard error: $err"
[[ $(holding race-dir) == "$theirs" && -z $(ls -A "$work/race-dir/KIT") ]] ||
  fail "race-dir holds:"$'\n'"$(holding race-dir)"
# With a Windows kit, four names: the Windows zip taken, none of the three
# others appears; the DOS kit's folder taken, no Windows name appears.
start_held publish race-win --windows win --no-wine
printf 'another program\x27s zip\n' >"$work/race-win/KIT-WIN.ZIP"
theirs=$(holding race-win other)
finish_held
[[ $status == 1 ]] || fail "status $status when KIT-WIN.ZIP was taken"
[[ $err == "mkkit: race-win/KIT-WIN.ZIP appeared while mkkit ran: nothing replaced" ]] || fail "standard error: $err"
[[ $(holding race-win) == "$theirs" ]] || fail "race-win holds:"$'\n'"$(holding race-win)"
start_held publish race-win-dir --windows win --no-wine
mkdir "$work/race-win-dir/KIT" "$work/race-win-dir/KIT-WIN"
theirs=$(holding race-win-dir other)
finish_held
[[ $err == "mkkit: race-win-dir/KIT and race-win-dir/KIT-WIN appeared while mkkit ran: nothing replaced" ]] ||
  fail "standard error: $err"
[[ $(holding race-win-dir) == "$theirs" && -z $(ls -A "$work/race-win-dir/KIT") ]] ||
  fail "race-win-dir holds:"$'\n'"$(holding race-win-dir)"
end

# A signal just before publishing or just after: neither name, nothing
# left; SIGKILL, which nothing catches, leaves the whole kit or none of it
# (and the scratch folder).
begin a_signal_while_publishing
for point in publish published; do
  for sig in INT TERM HUP; do
    start_held "$point" "sig-$point-$sig"
    kill -s "$sig" "$pid"
    finish_held
    [[ $status == 1 && $err == "mkkit: interrupted" ]] || fail "SIG$sig at $point: status $status: $err"
    [[ -z $(holding "sig-$point-$sig") ]] || fail "SIG$sig at $point left:"$'\n'"$(holding "sig-$point-$sig")"
  done
done
start_held publish kill-publish
kill -KILL "$pid"
wait "$pid" 2>/dev/null
[[ $(cd "$work/kill-publish" && echo *) == '*' ]] || fail "SIGKILL before publishing left $(ls -A "$work/kill-publish")"
start_held published kill-published
kill -KILL "$pid"
wait "$pid" 2>/dev/null
[[ $(cd "$work/kill-published" && echo *) == 'KIT KIT.ZIP' ]] || fail "SIGKILL after publishing left $(ls -A "$work/kill-published")"
unzip -tq "$work/kill-published/KIT.ZIP" >/dev/null || fail "the zip published before SIGKILL is broken"
start_held published kill-published-win --windows win --no-wine
kill -KILL "$pid"
wait "$pid" 2>/dev/null
[[ $(cd "$work/kill-published-win" && echo *) == 'KIT KIT-WIN KIT-WIN.ZIP KIT.ZIP' ]] ||
  fail "SIGKILL after publishing a Windows kit left $(ls -A "$work/kill-published-win")"
for point in publish published; do
  start_held "$point" "sig-win-$point" --windows win --no-wine
  kill -s TERM "$pid"
  finish_held
  [[ $status == 1 && $err == "mkkit: interrupted" ]] || fail "SIGTERM at $point with a Windows kit: status $status: $err"
  [[ -z $(holding "sig-win-$point") ]] || fail "SIGTERM at $point with a Windows kit left:"$'\n'"$(holding "sig-win-$point")"
done
end

# --- a full disk: one line with the reason, nothing left --------------------------------

# The kit made on a file system of each size from nothing to enough, in a
# mount namespace of its own: each failure on the way is one line naming
# what failed and why, and leaves nothing.
begin a_full_disk_anywhere
namespace=()
if unshare -m true 2>/dev/null; then
  namespace=(unshare -m)
elif unshare -rm true 2>/dev/null; then
  namespace=(unshare -rm)
fi
if ((${#namespace[@]} == 0)); then
  echo "skip a_full_disk_anywhere: no mount namespace (unshare) to mount a small file system in"
else
  mkdir "$work/full"
  # Enough: the kit twice (made, and unpacked for the proof), the zip, the
  # group file and the rebuilt ART file, with a tenth to spare; then 20
  # sizes from 4 KiB to a little more.
  need=$(($(du -sk "$work/out/CTFKIT" | cut -f1) * 2 + $(du -sk "$work/out/CTFKIT.ZIP" "$group" "$art" |
    awk '{ n += $1 } END { print n }')))
  need=$((need + need / 10))
  mapfile -t sizes < <(seq 4 $((need / 18 + 1)) $((need * 11 / 10)))
  # shellcheck disable=SC2016  # expanded by the inner shell
  "${namespace[@]}" bash -c '
    cd "$1" && shift && mkkit=$1 && shift
    for size in "$@"; do
      mount -t tmpfs -o "size=${size}k" tmpfs full || exit
      status=0
      LC_ALL=C "$mkkit" --group game/DUKE3D.GRP --files addon --out full/kit --no-dos --no-windows art/TILES012.ART \
        >/dev/null 2>full-err.txt || status=$?
      printf "%s %s %s %s\n" "$size" "$status" "$(wc -l <full-err.txt)" "$(ls -A full | tr "\n" " ")"
      sed "s/^/  /" full-err.txt
      umount full
    done' sh "$work" "$mkkit" "${sizes[@]}" >"$work/full.txt" 2>&1
  made=0
  # shellcheck disable=SC2094  # full.txt is only read
  while read -r size status lines left; do
    [[ $size == [0-9]* ]] || continue
    said=$(grep -A1 "^$size " "$work/full.txt" | sed -n '2s/^  //p')
    if [[ $status == 0 ]]; then
      made=$((made + 1))
      [[ $left == "KIT KIT.ZIP" && $lines == 0 ]] || fail "$size KiB: made, but left \"$left\", said: $said"
      continue
    fi
    [[ $status == 1 && $lines == 1 && -z $left ]] || fail "$size KiB: status $status, $lines lines, left \"$left\""
    [[ $said =~ ^mkkit:\ .*:\ .*(No\ space\ left\ on\ device|disk\ full|couldn\'t\ write|Runtime\ error\ 101).*$ ]] ||
      fail "$size KiB: no reason in: $said"
  done <"$work/full.txt"
  ((made > 0 && made < ${#sizes[@]})) || fail "made on $made of the sizes:"$'\n'"$(cat "$work/full.txt")"
fi
end

# --- what mkkit asks kitnames ------------------------------------------------------------

# The pattern mkkit names for a file is the first of the copy list that the
# installer's wildcard match takes it by.
begin wildcard_match_is_the_installers
read -r -a copy_list <<<"$("$bin/kitnames" copy-list)"
names=(GAME.CON game.con game.Con GAME.CONX GAME.CO GAME TILEFIX.EXE tilefix.exe TILEFIX.EX TILEFIX.EXE.BAK
  A.B.ART a.art .ART ART . .. .hidden x. X.Y ab abc a ACON.CN ACN.CON TILES012.ART TILES12.ART README.TXT)
for name in "${names[@]}"; do
  for pattern in "${copy_list[@]}"; do printf '%s\t%s\n' "$pattern" "$name"; done
done >"$work/pairs"
"$probe" <"$work/pairs" >"$work/installer-says" || fail "the probe failed"
mapfile -t installer_says <"$work/installer-says"
# mkkit sourced defines its functions only; its shell options stay in the
# subshell.
# shellcheck source=/dev/null
mapfile -t mkkit_says <<<"$(source "$mkkit" && copying_pattern "${names[@]}")"
for i in "${!names[@]}"; do
  expected=
  for j in "${!copy_list[@]}"; do
    [[ ${installer_says[i * ${#copy_list[@]} + j]} == 1 ]] && expected=${copy_list[j]} && break
  done
  [[ ${mkkit_says[i]:-} == "$expected" ]] ||
    fail "\"${names[i]}\": mkkit says \"${mkkit_says[i]:-}\", the installer \"$expected\""
done
((${#installer_says[@]} == ${#names[@]} * ${#copy_list[@]})) || fail "the probe answered ${#installer_says[@]} pairs"
end

# DOS names (an add-on file's, the kit folder's) and the entry a name means
# in any letter case: the exact spelling first, else the first in byte order.
begin kitnames_answers
dos_names=(README.TXT:README.TXT flags.con:FLAGS.CON ABCDEFGH.ABC:ABCDEFGH.ABC A:A "{A}~1.\$%&:{A}~1.\$%&"
  "_(!#@^'):_(!#@^')" ABCDEFGHI: A.ABCD: .CON: X.: A.B.C: "A B.TXT:" A+B.TXT: A*.CON: $'\xc3\x89.TXT:' .: ..:)
for pair in "${dos_names[@]}"; do
  name=${pair%:*} expected=${pair##*:} status=0
  said=$("$bin/kitnames" dos-name "$name") || status=$?
  if [[ -n $expected ]]; then
    [[ $status == 0 && $said == "$expected" ]] || fail "dos-name \"$name\": status $status, \"$said\""
  else
    [[ $status == 1 && -z $said ]] || fail "dos-name \"$name\" is no DOS name: status $status, \"$said\""
  fi
done
# The tile file of an ART file's name, as TILEFIX names them.
for pair in TILES012.ART:12 tiles005.art:5 TILES999.ART:999 TILES-05.ART: TILES12.ART: TILES0123.ART: TILES01X.ART: \
  TILES012.DFF: XILES012.ART: :; do
  name=${pair%:*} expected=${pair##*:} status=0
  said=$("$bin/kitnames" tile-of "$name") || status=$?
  [[ $said == "$expected" && $status == $([[ -n $expected ]] && echo 0 || echo 1) ]] ||
    fail "tile-of \"$name\": status $status, \"$said\""
done
mkdir "$work/cases"
touch "$work/cases/ReadMe.TXT" "$work/cases/README.txt" "$work/cases/readme.TXT"
finds=("README.TXT:cases/README.txt" "readme.TXT:cases/readme.TXT" "readme.txt:cases/README.txt" "README.TX:")
for pair in "${finds[@]}"; do
  name=${pair%%:*} expected=${pair#*:} status=0
  said=$(cd "$work" && "$bin/kitnames" find cases "$name") || status=$?
  [[ $said == "$expected" && $status == $([[ -n $expected ]] && echo 0 || echo 1) ]] ||
    fail "find cases $name: status $status, \"$said\""
done
ln -s missing "$work/cases/GONE.CON"
for args in "$work/missing README.TXT" "$work/cases gone.con" "$work/cases GONE.CON"; do
  status=0
  # shellcheck disable=SC2086  # the words of each case
  "$bin/kitnames" find $args >/dev/null || status=$?
  [[ $status == 1 ]] || fail "find $args, which finds nothing that exists: status $status"
done
said=$(cd "$work" && "$bin/kitnames" find cases readme.TXT README.TXT)
[[ $said == $'cases/readme.TXT\ncases/README.txt' ]] || fail "find of two names: $said"
# What an installation left: each file the copy list takes, equal, found in
# any letter case, and only the names given beside them.
mkdir -p "$work/copied/kit/SUB.CON" "$work/copied/game"
printf 'a\n' >"$work/copied/kit/A.CON"
printf 'b\n' >"$work/copied/kit/B.TXT"
printf 'notes\n' >"$work/copied/kit/NOTES.DOC"
cp "$work/copied/kit/A.CON" "$work/copied/game/a.con"
cp "$work/copied/kit/B.TXT" "$work/copied/game/"
: >"$work/copied/game/duke3d.grp"
copied() {  # copied EXPECTED_STATUS EXPECTED_LINE: kitnames copied on the folders as they are now
  status=0
  said=$(cd "$work/copied" && "$bin/kitnames" copied kit game DUKE3D.GRP) || status=$?
  [[ $status == "$1" && $said == "$2" ]] || fail "copied, expecting \"$2\": status $status, \"$said\""
}
copied 0 2
printf 'B\n' >"$work/copied/game/B.TXT"
copied 1 "the copy of B.TXT differs from the kit's"
rm "$work/copied/game/B.TXT"
copied 1 "B.TXT was not copied into the game directory"
cp "$work/copied/kit/B.TXT" "$work/copied/kit/NOTES.DOC" "$work/copied/game/"
copied 1 "NOTES.DOC in the game directory, which mkkit did not expect there"
# Why an installation failed: the line a program failed with, else the last
# that tells anything (not the rollback's), carriage returns left off.
said=$(printf 'Copying\r\nUnable to make diff: files are too different.\r\nError: x\r\n' | "$bin/kitnames" why)
[[ $said == "it said: Unable to make diff: files are too different." ]] || fail "why of a failed tool: $said"
said=$(printf '   TILEFIX failed.\r\n \t\r\n   The game directory was put back as it was.\r\n' | "$bin/kitnames" why)
[[ $said == "its last line:    TILEFIX failed." ]] || fail "why of a rolled-back run: $said"
[[ $("$bin/kitnames" why </dev/null) == "its last line: (none)" ]] || fail "why of no output"
for args in "" "tile x" "dos-name" "dos-name a b" "find cases" "copied-by" "compare a b c" "copied kit" "inputs g" \
  "kit-folder" "free d" "mkkit-help x" "colour"; do
  status=0
  # shellcheck disable=SC2086  # the words of each case
  said=$("$bin/kitnames" $args 2>&1 >/dev/null) || status=$?
  [[ $status == 2 && $said == "kitnames: wrong command line (kitnames --help shows the usage)" ]] ||
    fail "kitnames $args: status $status, $said"
done
end

# --- installed -----------------------------------------------------------------------

begin installed_mkkit_finds_the_programs_beside_it
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[[ -x $prefix/bin/mkkit ]] || fail "no bin/mkkit"
[[ -f $prefix/share/man/man1/mkkit.1 ]] || fail "no share/man/man1/mkkit.1"
mkdir "$work/out-installed"
status=0
(cd "$work" && "$prefix/bin/mkkit" --group game/DUKE3D.GRP --out out-installed/kit --no-dos --no-windows art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$work/err.txt")"
expect_line "$(cat "$work/out.txt")" "POSIX programs POSIX/installer, POSIX/TILEFIX, POSIX/command.com from $prefix/bin"
cmp -s "$work/out-installed/KIT/POSIX/installer" "$prefix/bin/installer" || fail "POSIX/installer is not the installed one"
# The dos build's `cmake --install` into the same prefix puts the DOS
# programs beside mkkit, where it finds them without --dos.
cp "$work/dos/install.exe" "$prefix/bin/INSTALL.EXE"
cp "$work/dos/TILEFIX.EXE" "$prefix/bin/TILEFIX.EXE"
status=0
(cd "$work" && "$prefix/bin/mkkit" --group game/DUKE3D.GRP --out out-installed/dos --no-dosbox --no-windows art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$work/err.txt")"
expect_line "$(cat "$work/out.txt")" "DOS programs INSTALL.EXE, TILEFIX.EXE from $prefix/bin"
# The windows build's `cmake --install` puts the Windows programs into
# bin/windows, where it finds them without --windows.
mkdir "$prefix/bin/windows"
cp "$work/win/INSTALL.EXE" "$work/win/tilefix.exe" "$prefix/bin/windows/"
status=0
(cd "$work" && "$prefix/bin/mkkit" --group game/DUKE3D.GRP --out out-installed/win --no-dosbox --no-wine art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$work/err.txt")"
expect_line "$(cat "$work/out.txt")" "Windows programs INSTALL.EXE, TILEFIX.EXE from $prefix/bin/windows, in WIN-WIN"
rm "$prefix/bin/windows/INSTALL.EXE"
status=0
(cd "$work" && "$prefix/bin/mkkit" --group game/DUKE3D.GRP --out out-installed/nowin --no-dos art/TILES012.ART) \
  >/dev/null 2>"$work/err.txt" || status=$?
[[ $status == 1 && $(cat "$work/err.txt") == "mkkit: no Windows programs INSTALL.EXE and TILEFIX.EXE in $prefix/bin/windows: "* ]] ||
  fail "status $status: $(cat "$work/err.txt")"
# Without them there, an installed mkkit looks nowhere else.
rm "$prefix/bin/INSTALL.EXE"
status=0
(cd "$work" && "$prefix/bin/mkkit" --group game/DUKE3D.GRP --out out-installed/none art/TILES012.ART) \
  >/dev/null 2>"$work/err.txt" || status=$?
[[ $status == 1 && $(cat "$work/err.txt") == "mkkit: no DOS programs INSTALL.EXE and TILEFIX.EXE in $prefix/bin: "* ]] ||
  fail "status $status: $(cat "$work/err.txt")"
end

# The mkkit of a plain `cmake -S . -B build` finds the DOS programs in the
# dos preset's build/dos/bin and the Windows ones in build/windows/bin, as
# that of a preset's build/NAME does: here in
# a copy of the sources, configured only, with the programs copied beside
# its mkkit and stand-ins for the DOS and Windows ones.
begin plain_build_finds_the_dos_presets_programs
copy=$work/source-copy
mkdir "$copy"
(cd "$src" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$copy" && tar -xf -)
"$cmake" -S "$copy" -B "$copy/build" -DKIT_TESTS=OFF >"$work/configure.log" 2>&1 || fail "the configure failed: $(tail -n 3 "$work/configure.log")"
cp "$bin/kitnames" "$bin/installer" "$bin/TILEFIX" "$bin/command.com" "$copy/build/bin/"
mkdir -p "$copy/build/dos/bin"
cp "$work/dos/install.exe" "$copy/build/dos/bin/INSTALL.EXE"
cp "$work/dos/TILEFIX.EXE" "$copy/build/dos/bin/TILEFIX.EXE"
mkdir -p "$work/out-plain" "$copy/build/windows/bin"
cp "$work/win/INSTALL.EXE" "$work/win/tilefix.exe" "$copy/build/windows/bin/"
status=0
(cd "$work" && "$copy/build/bin/mkkit" --group game/DUKE3D.GRP --out out-plain/kit --no-dosbox --no-wine art/TILES012.ART) \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$work/err.txt")"
expect_line "$(cat "$work/out.txt")" "DOS programs INSTALL.EXE, TILEFIX.EXE from $copy/build/dos/bin"
expect_line "$(cat "$work/out.txt")" "Windows programs INSTALL.EXE, TILEFIX.EXE from $copy/build/windows/bin, in KIT-WIN"
end

echo "$passed passed, $failed failed"
((failed == 0))
