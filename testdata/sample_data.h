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

// Parses an ART file made by encode_art (or any valid one: version 1, and
// last_tile - first_tile + 1 slots counted in 16 bits, 1 to 32767); throws
// std::runtime_error when it is not well formed.
Art decode_art(const Bytes& bytes);

struct ArtOptions {
  int slots = 256;
  int32_t first_tile = 0;
  int max_side = 64;            // widths and heights drawn from 0..max_side
  double empty_fraction = 0.2;  // share of 0x0 slots, as real files have many
  // When positive, max_side is ignored and the sides are drawn so that the
  // pixel blocks add up to about this many bytes (for big benchmark files).
  int64_t pixel_bytes = 0;
};

// A deterministic ART file of generated tiles.  tile_total is drawn from the
// values real files carry (1, 256, 512, ...), which have nothing to do with
// the slot count; each slot's attribute word is nonzero about half the time.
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

// The entries typical_group encodes, for tests that rename, reorder or repeat
// some before encoding.  The ART file is entry 4, after "TILES011.ART".
std::vector<GroupEntry> typical_entries(const std::string& art_name, const Bytes& art, uint32_t seed);

// What a correct patch of `modified` against the group file's `copy` holds,
// worked out independently of the tool: a slot is the same when its sizes,
// attribute word and pixels are, and is then one 0 byte.
Bytes expected_patch(const Art& copy, const Art& modified, int16_t tile_file_num);

// What applying that patch to `copy` rebuilds: `modified`'s tile_total, sizes,
// attributes and pixels, the copy's first_tile and last_tile, and no trailing
// bytes.
Art expected_rebuild(const Art& copy, const Art& modified);

// "TILES%03d.ART" and "tiles%03d.dff" for a tile file number.
std::string art_file_name(int16_t tile_file_num);
std::string patch_file_name(int16_t tile_file_num);

// Whole-file helpers; both throw std::runtime_error on failure.
Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

}  // namespace sample
