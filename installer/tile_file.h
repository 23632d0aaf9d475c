// The tile file that the add-on patches, in one place for the installer: it
// has the tool rebuild it in the game directory and checks what the tool
// wrote.  Its names are made when the program is compiled: a DOS program has
// no room for the code that would format them.
#pragma once

#include <cstdint>

namespace installer {

inline constexpr int16_t kTileFileNumber = 12;

struct TileFileNames {
  char art[13] = {};      // "TILES012.ART": the file the tool rebuilds
  char command[24] = {};  // "TILEFIX 12 /APPLY": the command that rebuilds it
};

constexpr TileFileNames tile_file_names(int number) {
  TileFileNames names;
  const char art[] = "TILES000.ART";
  for (int i = 0; i < 12; ++i) names.art[i] = art[i];
  names.art[5] = static_cast<char>('0' + number / 100 % 10);
  names.art[6] = static_cast<char>('0' + number / 10 % 10);
  names.art[7] = static_cast<char>('0' + number % 10);
  const char tool[] = "TILEFIX ";
  const char apply[] = " /APPLY";
  int at = 0;
  for (int i = 0; tool[i] != '\0'; ++i) names.command[at++] = tool[i];
  if (number >= 100) names.command[at++] = static_cast<char>('0' + number / 100 % 10);
  if (number >= 10) names.command[at++] = static_cast<char>('0' + number / 10 % 10);
  names.command[at++] = static_cast<char>('0' + number % 10);
  for (int i = 0; apply[i] != '\0'; ++i) names.command[at++] = apply[i];
  return names;
}

inline constexpr TileFileNames kTileFile = tile_file_names(kTileFileNumber);
static_assert(kTileFileNumber >= 0 && kTileFileNumber <= 999, "a tile file number has three digits at most");

}  // namespace installer
