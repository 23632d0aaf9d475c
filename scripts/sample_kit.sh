# The sample game directory and add-on kit that the demos install, made of
# generated files (no game data).  Sourced by scripts/install_demo.sh and
# scripts/dos_demo.sh; $bin must name the POSIX programs' folder.

# Every kind of change a tile can have; the rebuilt TILES012.ART equals the
# modified one byte for byte.
sample_kinds=pixels,sizes,last-pixel,filled,emptied,attribute

# sample_game DIR EOL: a group file holding TILES012.ART, and three files
# the add-on replaces, dated long ago; EOL ends their lines.
sample_game() {
  local game=$1 eol=$2
  "$bin/mksample" game "$game" --kinds "$sample_kinds" >/dev/null
  printf "// the game's own game code$eol" >"$game/GAME.CON"
  printf "the game's own read-me$eol" >"$game/README.TXT"
  printf "an old level$eol" >"$game/CTF1.MAP"
  touch -d '1996-01-29 12:00' "$game/GAME.CON" "$game/README.TXT" "$game/CTF1.MAP"
}

# sample_kit KIT WORK GAME PATCH EOL: the patch made by TILEFIX in WORK from
# a modified TILES012.ART and GAME's group file, copied into KIT as PATCH,
# and the add-on's own files; the programs are the caller's to add.
sample_kit() {
  local kit=$1 work=$2 game=$3 patch=$4 eol=$5
  "$bin/mksample" modified "$work" --kinds "$sample_kinds" >/dev/null
  cp "$game/DUKE3D.GRP" "$work/"
  (cd "$work" && "$bin/TILEFIX" 12 /make)
  cp "$work/tiles012.dff" "$kit/$patch"
  printf "// capture the flag game code$eol" >"$kit/GAME.CON"
  printf "// flag definitions$eol" >"$kit/FLAGS.CON"
  printf "level one$eol" >"$kit/CTF1.MAP"
  printf "level two$eol" >"$kit/CTF2.MAP"
  printf "How to play capture the flag.$eol" >"$kit/README.TXT"
}
