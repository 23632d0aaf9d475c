// The names of the game's files that the kit works on: the group file, and
// the ART file and patch of a tile file number.
#pragma once

#include <cstdint>
#include <string>

namespace tilefix {

// The group file as the tool opens it.
inline constexpr char kGroupFileName[] = "duke3d.grp";

// "TILES%03d.ART" and "tiles%03d.dff": the number zero-filled to three
// characters, a minus sign counting as one ("TILES-05.ART", "TILES1234.ART").
std::string art_file_name(int16_t tile_file_num);
std::string patch_file_name(int16_t tile_file_num);

}  // namespace tilefix
