#include "formats/file_names.h"

#include "platform/text.h"

namespace tilefix {

namespace {

// As printf's "%03d": at least three characters, the sign among them.
std::string three_digits(int16_t n) { return platform::decimal(n, n < 0 ? 2 : 3); }

}  // namespace

std::string art_file_name(int16_t tile_file_num) { return "TILES" + three_digits(tile_file_num) + ".ART"; }

std::string patch_file_name(int16_t tile_file_num) { return "tiles" + three_digits(tile_file_num) + ".dff"; }

}  // namespace tilefix
