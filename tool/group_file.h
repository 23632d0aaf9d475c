// The group file duke3d.grp, the ART layout, and the loading of the group
// file's copy of an ART file, which making and applying both start from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/console.h"
#include "tool/file_io.h"

namespace tilefix {

// The 12 bytes with which genuine group files begin.
extern const uint8_t kGroupSignature[12];

// Names as the tool spells them, and as its messages quote them.
inline constexpr char kGroupFileName[] = "duke3d.grp";
inline constexpr char kGroupFileLabel[] = "DUKE3D.GRP";

struct ArtHeader {
  uint32_t version = 0;
  int32_t tile_total = 0;
  int32_t first_tile = 0;
  int32_t last_tile = 0;
};
inline constexpr int kArtHeaderSize = 16;
inline constexpr uint32_t kArtVersion = 1;

ArtHeader decode_art_header(const uint8_t* bytes);
void encode_art_header(const ArtHeader& header, uint8_t* bytes);

// The largest slot count: the tables are indexed with signed 16-bit numbers.
inline constexpr int kMaxSlots = 32767;

// The number of slots of a header, last_tile - first_tile + 1 in 32 bits;
// 0 when that is outside 1..kMaxSlots, which the tool refuses.
int slot_count_of(int32_t first_tile, int32_t last_tile);

// A slot's pixel count: the signed 32-bit product of its signed sizes.
inline int32_t pixel_count(int16_t width, int16_t height) {
  return static_cast<int32_t>(width) * static_cast<int32_t>(height);
}

// The bytes of a slot's pixel block: a count of zero or less has none.
inline int64_t pixel_bytes(int16_t width, int16_t height) {
  int32_t n = pixel_count(width, height);
  return n > 0 ? n : 0;
}

struct SlotTable {
  std::vector<int16_t> source_widths;
  std::vector<int16_t> source_heights;
  std::vector<int16_t> target_widths;
  std::vector<int16_t> target_heights;
  std::vector<uint32_t> attributes;

  // False when memory runs out.
  bool allocate(int slot_count);
};

// Reads an ART file's three tables, slot_count entries each, in file order.
bool read_tables(Reader& in, int slot_count, std::vector<int16_t>& widths, std::vector<int16_t>& heights,
                 std::vector<uint32_t>& attributes);

// Writes the three tables in file order.
bool write_tables(Writer& out, const std::vector<int16_t>& widths, const std::vector<int16_t>& heights,
                  const std::vector<uint32_t>& attributes);

// The group file's copy of one ART file, loaded up to its pixel blocks.
struct SourceArt {
  Reader group;  // stands at the first pixel byte of slot 0
  int32_t first_tile = 0;
  int32_t last_tile = 0;
  int slot_count = 0;
  SlotTable slots;  // source sizes and attributes filled
};

// True when the group directory entry `entry` (12 bytes, NUL-padded unless
// the name has 12 characters) names `art_name`, ignoring letter case.
bool group_name_matches(const uint8_t* entry, const std::string& art_name);

// Finds `art_name` in the group file, checks the copy's header and loads its
// tables into `art`.  On failure it has printed the one line and returns false.
bool load_source_art(FileOps& files, const std::string& art_name, LineSink& out, SourceArt& art);

}  // namespace tilefix
