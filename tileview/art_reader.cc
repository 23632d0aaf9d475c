/*
 * Loads an ART file in three stages that share one reader moving forward: header, tables, pixels.
 * Each stage depends on the one before, as the header's slot count sizes the tables and the
 * tables' widths and heights size the pixel reads. The first failure describes itself in `problem`
 * and ends the load, which can leave `art` partly filled.
 */
#include "tileview/art_reader.h"

#include "formats/record_reader.h"
#include "platform/text.h"
#include "tileview/reading.h"

namespace tileview {

namespace {

using platform::decimal;

// What is wrong with an ART header that fails its check.
std::string invalid_art_header(const tilefix::ArtHeader& header, const tilefix::FormatStatus& decoded) {
  // A failure in any field but the version is reported as a bad tile range, with both ends shown.
  if (decoded.field() == tilefix::Field::kArtVersion) {
    return "not an ART file (version " + decimal(header.version) + ", not " + decimal(tilefix::kArtVersion) + ")";
  }
  return "invalid tile range " + decimal(header.first_tile) + " to " + decimal(header.last_tile) +
         " (an ART file holds 1 to " + decimal(tilefix::kMaxSlots) + " slots)";
}

bool read_header(platform::Reader& in, TileFile& art, Problem& problem) {
  tilefix::FormatStatus decoded = tilefix::read_art_header(in, art.header);
  // The slot count must pass here, because read_tables casts it to size_t and sizes its buffers by
  // it.
  if (decoded.ok()) decoded = art.header.check_slot_count();
  if (decoded.ok()) return true;
  problem = record_problem(art.label, decoded, in, "the ART header", invalid_art_header(art.header, decoded));
  return false;
}

bool read_tables(platform::Reader& in, TileFile& art, Problem& problem) {
  const auto count = static_cast<size_t>(art.header.slot_count());
  std::vector<uint8_t> bytes;
  if (platform::Status s = read_block(in, static_cast<int64_t>(count * tilefix::kTableBytesPerSlot), bytes); !s.ok()) {
    problem = read_problem(art.label, s, "the tables of its " + counted(static_cast<int64_t>(count), "slot"));
    return false;
  }
  std::vector<int16_t> widths(count), heights(count);
  std::vector<uint32_t> attributes(count);
  tilefix::decode_tables(bytes.data(), count, widths.data(), heights.data(), attributes.data());
  art.tiles.resize(count);
  // Pixels start empty; read_pixels fills them once the sizes are known.
  for (size_t i = 0; i < count; ++i) art.tiles[i] = Tile{widths[i], heights[i], attributes[i], {}};
  return true;
}

bool read_pixels(platform::Reader& in, TileFile& art, Problem& problem) {
  for (size_t i = 0; i < art.tiles.size(); ++i) {
    Tile& tile = art.tiles[i];
    // Slots' pixels follow one another without offsets, so a wrong size here would shift the tiles
    // after it.
    if (platform::Status s = read_block(in, tilefix::pixel_bytes(tile.width, tile.height), tile.pixels); !s.ok()) {
      problem = read_problem(
          art.label, s,
          "the pixels of tile " + decimal(art.tile_number(i)) + " (slot " + decimal(static_cast<int64_t>(i)) + ")");
      return false;
    }
  }
  return true;
}

}  // namespace

bool read_art(platform::Reader& in, int64_t start, TileFile& art, Problem& problem) {
  if (platform::Status s = in.seek_to(start); !s.ok()) {
    problem = read_problem(art.label, s, "the ART header");
    return false;
  }
  return read_header(in, art, problem) && read_tables(in, art, problem) && read_pixels(in, art, problem);
}

}  // namespace tileview
