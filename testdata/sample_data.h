// Generated game data for tests, benchmarks and the demo: ART files of made-up
// tiles, group files holding them, and modified copies.  Nothing here comes
// from the game; every byte is made by these functions from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

using Bytes = std::vector<uint8_t>;

struct Tile {
  int16_t width = 0;
  int16_t height = 0;
  uint32_t attribute = 0;
  Bytes pixels;  // width * height bytes when that product is positive, else empty
};

struct Art {
  uint32_t version = 1;
  int32_t tile_total = 256;
  int32_t first_tile = 0;
  int32_t last_tile = 255;
  std::vector<Tile> tiles;  // one per slot, slot 0 first
  Bytes trailing;           // bytes after the last pixel block
};

// The ART file's bytes: header, three tables, pixel blocks, trailing bytes.
// The tables hold tiles.size() entries whatever first_tile and last_tile say,
// so malformed headers can be written on purpose.
Bytes encode_art(const Art& art);

// Parses an ART file made by encode_art (or any valid one); throws
// std::runtime_error when it is not well formed.
Art decode_art(const Bytes& bytes);

struct ArtOptions {
  int slots = 256;
  int32_t first_tile = 0;
  int max_side = 64;            // widths and heights drawn from 0..max_side
  double empty_fraction = 0.2;  // share of 0x0 slots, as real files have many
};

// A deterministic ART file of generated tiles.
Art generate_art(uint32_t seed, const ArtOptions& options = {});

enum class Change {
  kPixels,     // one or more pixel bytes of a slot, sizes kept
  kLastPixel,  // only the slot's last pixel byte
  kSizes,      // new width and height, new pixels
  kAttribute,  // the attribute word only
  kEmptied,    // a tile made 0x0
  kFilled,     // an empty slot given pixels
};

// A copy of `art` with `count` slots changed in the given way (slots chosen
// from the seed; slots that cannot take the change are skipped).
Art modify(const Art& art, Change change, int count, uint32_t seed);

struct GroupEntry {
  std::string name;  // up to 12 bytes; 12 bytes means no NUL in the directory
  Bytes data;
};

// The 12-byte signature every group file begins with.
extern const char kGroupSignature[13];

// A group file: signature, entry count, directory, contents in order.
Bytes encode_group(const std::vector<GroupEntry>& entries);

// A group file like the game's: a few other entries (short names, a zero-size
// one), the ART file under `art_name`, then more entries after it.
Bytes typical_group(const std::string& art_name, const Bytes& art, uint32_t seed);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

}  // namespace sample
