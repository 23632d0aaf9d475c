/*
 * Makes up tile files from a seed, alters copies of them, packs them into group files, and works
 * out the patch and rebuilt file that tests should expect. generate_art draws an Art, modify
 * returns a changed copy, and encode_art and decode_art move between that form and little-endian
 * bytes. Randomness comes from an Rng local to each call, so the order of draws is part of the
 * output: one draw added or moved alters what follows it. A file stores no pixel lengths; they
 * follow from width and height, so pixels and sides must change together.
 */
#include "testdata/sample_data.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sample {

const char kGroupSignature[13] = "KenSilverman";

namespace {

// SplitMix64: tiny, fast and the same on every platform and library, which
// std::uniform_int_distribution is not.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in lo..hi inclusive (hi >= lo).
  int64_t range(int64_t lo, int64_t hi) {
    // For 1..7 the span is 7 and the remainder 0..6. The full 64-bit range would wrap span to 0
    // and divide by zero, so callers must ask for less.
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(next() % span);
  }
  // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1, so p = 0 never
  // holds and p = 1 does every time.
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

 private:
  uint64_t state_;
};

int32_t pixel_count(int16_t width, int16_t height) {
  const int64_t product = int64_t{width} * int64_t{height};
  return static_cast<int32_t>(static_cast<uint32_t>(product));
}

// Bytes of pixels a tile has in the file: a negative or zero area counts as none, so -1 x 4 takes
// no room. decode_art steps through the blocks by this.
size_t block_size(const Tile& tile) {
  const int32_t n = pixel_count(tile.width, tile.height);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void put16(Bytes& out, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get32(const Bytes& in, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[at + static_cast<size_t>(i)];
  return v;
}

int16_t get16(const Bytes& in, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[at] | (in[at + 1] << 8)));
}

// Pixels that look like artwork rather than noise: a shaded shape on a
// transparent (255) background, with a little grain, so that compressing
// differs do not see either a constant or pure entropy.
Bytes draw_pixels(int16_t width, int16_t height, Rng& rng) {
  Bytes pixels(block_size(Tile{width, height, 0, {}}));
  if (pixels.empty()) return pixels;
  // A multiple of 16 from 0 to 240. The shade added below stays in 0..15, so a tile's shape uses
  // one run of 16 values.
  const int base = static_cast<int>(rng.range(0, 15)) * 16;
  const int dx = static_cast<int>(rng.range(1, 7));
  const int dy = static_cast<int>(rng.range(1, 7));
  const double cx = width / 2.0, cy = height / 2.0;
  // The half-axes reach 5% beyond half the side, yet corners still fall outside: at 64x64 the
  // radius is 33.6 and a corner pixel, 31.5 off centre both ways, gets 255.
  const double rx = std::max(1.0, cx * 1.05), ry = std::max(1.0, cy * 1.05);
  // Tiles are stored column by column.
  size_t at = 0;
  uint64_t grain = 0;
  int grain_left = 0;
  for (int x = 0; x < width; ++x) {
    const double ux = (x + 0.5 - cx) / rx;
    for (int y = 0; y < height; ++y) {
      const double uy = (y + 0.5 - cy) / ry;
      if (grain_left == 0) {
        grain = rng.next();
        grain_left = 16;
      }
      const int g = static_cast<int>(grain & 3);
      grain >>= 4;
      --grain_left;
      if (ux * ux + uy * uy > 1.0) {
        pixels[at++] = 255;
      } else {
        // With dx 3, dy 5 and grain 2, the pixel at (8, 8) gets (24 + 40) / 8 + 2 = 10 above base.
        pixels[at++] = static_cast<uint8_t>(base + ((x * dx + y * dy) / 8 + g) % 16);
      }
    }
  }
  return pixels;
}

uint32_t draw_attribute(Rng& rng) {
  // About half of the real words are nonzero; they pack animation and offsets.
  if (rng.chance(0.5)) return 0;
  uint32_t word = static_cast<uint32_t>(rng.next());
  if (word == 0) word = 1;
  return word;
}

// Values seen in real files; the field is copied, never interpreted.
constexpr int32_t kTileTotals[] = {1, 256, 512, 1536, 3027, 3585, 6144};

Tile draw_tile(int16_t width, int16_t height, Rng& rng) {
  Tile tile;
  tile.width = width;
  tile.height = height;
  tile.attribute = draw_attribute(rng);
  tile.pixels = draw_pixels(width, height, rng);
  return tile;
}

int16_t draw_side(Rng& rng, int max_side) {
  return static_cast<int16_t>(rng.range(1, std::max(1, max_side)));
}

// Adds 1..255 modulo 256, so the result differs from old: 250 with a draw of 10 gives 261, stored
// as 5.
uint8_t other_byte(uint8_t old, Rng& rng) {
  return static_cast<uint8_t>(old + 1 + rng.range(0, 254));
}

// Admits slots in which the change can alter something. apply_change relies on this: its pixel
// cases index into pixels and call back(), which an empty vector does not allow.
bool eligible(const Tile& tile, Change change) {
  switch (change) {
    case Change::kPixels:
    case Change::kLastPixel:
      return !tile.pixels.empty();
    case Change::kEmptied:
      return tile.width != 0 || tile.height != 0;
    case Change::kFilled:
      return tile.pixels.empty();
    case Change::kSizes:
    case Change::kAttribute:
      return true;
  }
  return false;
}

void apply_change(Tile& tile, Change change, int max_side, Rng& rng) {
  switch (change) {
    case Change::kPixels: {
      const size_t n = tile.pixels.size();
      // For 6 pixels length is 1 or 2 and start at most 6 - length, so the run ends inside the
      // tile. A single pixel gives length 1, start 0.
      const size_t length = static_cast<size_t>(rng.range(1, static_cast<int64_t>(n / 4 + 1)));
      const size_t start = static_cast<size_t>(rng.range(0, static_cast<int64_t>(n - length)));
      for (size_t i = start; i < start + length; ++i) tile.pixels[i] = other_byte(tile.pixels[i], rng);
      break;
    }
    case Change::kLastPixel:
      tile.pixels.back() = other_byte(tile.pixels.back(), rng);
      break;
    case Change::kSizes: {
      int16_t w = tile.width, h = tile.height;
      if (w > 0 && h > 0 && w != h && rng.chance(0.5)) {
        std::swap(w, h);  // same pixel count, other shape
      } else {
        // Repeats until the pair is new. This ends because max_side_of returns at least 8; with a
        // limit of 1 a 1x1 tile would loop forever.
        do {
          w = draw_side(rng, max_side);
          h = draw_side(rng, max_side);
        } while (w == tile.width && h == tile.height);
      }
      tile.width = w;
      tile.height = h;
      tile.pixels = draw_pixels(w, h, rng);
      break;
    }
    case Change::kAttribute: {
      uint32_t word;
      do word = static_cast<uint32_t>(rng.next());
      while (word == tile.attribute);
      tile.attribute = word;
      break;
    }
    case Change::kEmptied:
      tile.width = 0;
      tile.height = 0;
      tile.pixels.clear();
      break;
    case Change::kFilled: {
      tile.width = draw_side(rng, max_side);
      tile.height = draw_side(rng, max_side);
      tile.pixels = draw_pixels(tile.width, tile.height, rng);
      break;
    }
  }
}

int max_side_of(const Art& art) {
  int side = 8;
  for (const Tile& t : art.tiles) side = std::max({side, int{t.width}, int{t.height}});
  return side;
}

}  // namespace

// Writes pixels as they stand, without checking them against width * height; a mismatch shifts the
// later blocks for a reader.
Bytes encode_art(const Art& art) {
  size_t pixel_total = 0;
  for (const Tile& t : art.tiles) pixel_total += t.pixels.size();
  Bytes out;
  out.reserve(16 + 8 * art.tiles.size() + pixel_total + art.trailing.size());
  put32(out, art.version);
  put32(out, static_cast<uint32_t>(art.tile_total));
  put32(out, static_cast<uint32_t>(art.first_tile));
  put32(out, static_cast<uint32_t>(art.last_tile));
  // Each field has a table of its own: with 5 slots the widths start at 16, heights at 26,
  // attributes at 36 and pixels at 56.
  for (const Tile& t : art.tiles) put16(out, t.width);
  for (const Tile& t : art.tiles) put16(out, t.height);
  for (const Tile& t : art.tiles) put32(out, t.attribute);
  for (const Tile& t : art.tiles) out.insert(out.end(), t.pixels.begin(), t.pixels.end());
  out.insert(out.end(), art.trailing.begin(), art.trailing.end());
  return out;
}

Art decode_art(const Bytes& bytes) {
  if (bytes.size() < 16) throw std::runtime_error("ART file shorter than its header");
  Art art;
  art.version = get32(bytes, 0);
  art.tile_total = static_cast<int32_t>(get32(bytes, 4));
  art.first_tile = static_cast<int32_t>(get32(bytes, 8));
  art.last_tile = static_cast<int32_t>(get32(bytes, 12));
  if (art.version != 1) throw std::runtime_error("ART file version is not 1");
  // The tables are counted in 16 bits, as a signed number.
  const auto span = static_cast<uint32_t>(art.last_tile) - static_cast<uint32_t>(art.first_tile) + 1u;
  const auto slots = static_cast<int16_t>(static_cast<uint16_t>(span));
  if (slots < 1) throw std::runtime_error("ART file slot count out of range");
  const auto n = static_cast<size_t>(slots);
  if (bytes.size() < 16 + 8 * n) throw std::runtime_error("ART file ends inside its tables");
  art.tiles.resize(n);
  // at starts within the file and grows by sizes checked beforehand, so bytes.size() - at below
  // cannot wrap.
  size_t at = 16 + 8 * n;
  for (size_t i = 0; i < n; ++i) {
    Tile& t = art.tiles[i];
    t.width = get16(bytes, 16 + 2 * i);
    t.height = get16(bytes, 16 + 2 * n + 2 * i);
    t.attribute = get32(bytes, 16 + 4 * n + 4 * i);
    const size_t size = block_size(t);
    if (bytes.size() - at < size) throw std::runtime_error("ART file ends inside its pixel blocks");
    t.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  art.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return art;
}

Art generate_art(uint32_t seed, const ArtOptions& options) {
  Rng rng(seed);
  Art art;
  const int slots = std::max(0, options.slots);
  art.tile_total = kTileTotals[rng.range(0, std::size(kTileTotals) - 1)];
  art.first_tile = options.first_tile;
  art.last_tile = static_cast<int32_t>(int64_t{options.first_tile} + slots - 1);
  art.tiles.reserve(static_cast<size_t>(slots));
  int max_side = options.max_side;
  if (options.pixel_bytes > 0 && slots > 0) {
    // Sides uniform in 1..S have a mean area of ((S + 1) / 2)^2.
    const double filled = std::max(1.0, slots * (1.0 - options.empty_fraction));
    // Solves that mean area for S. 4 MiB over 256 slots, a fifth of them empty, is 20480 bytes per
    // filled slot and S about 285.
    const double side = 2.0 * std::sqrt(static_cast<double>(options.pixel_bytes) / filled) - 1.0;
    max_side = static_cast<int>(std::clamp(side, 1.0, 32767.0));
  }
  for (int i = 0; i < slots; ++i) {
    if (rng.chance(options.empty_fraction)) {
      // Real files have no slot with only one side zero; empty slots keep
      // their attribute word all the same.
      Tile empty;
      empty.attribute = draw_attribute(rng);
      art.tiles.push_back(empty);
      continue;
    }
    // Two statements, not two arguments of one call, since argument evaluation order is
    // unspecified and could swap width and height between compilers.
    const int16_t w = draw_side(rng, max_side);
    const int16_t h = draw_side(rng, max_side);
    art.tiles.push_back(draw_tile(w, h, rng));
  }
  return art;
}

Art modify(const Art& art, Change change, int count, uint32_t seed) {
  Rng rng(seed ^ 0xA5A5A5A5u);
  Art out = art;
  std::vector<size_t> candidates;
  for (size_t i = 0; i < out.tiles.size(); ++i)
    if (eligible(out.tiles[i], change)) candidates.push_back(i);
  // Partial Fisher-Yates: the first `count` candidates become a random choice.
  const size_t take = std::min(candidates.size(), static_cast<size_t>(std::max(0, count)));
  for (size_t k = 0; k < take; ++k) {
    // j runs from k to the last candidate, so slots already chosen are out of reach and none is
    // changed twice.
    const size_t j = k + static_cast<size_t>(rng.range(0, static_cast<int64_t>(candidates.size() - k - 1)));
    std::swap(candidates[k], candidates[j]);
  }
  const int max_side = max_side_of(art);
  for (size_t k = 0; k < take; ++k) apply_change(out.tiles[candidates[k]], change, max_side, rng);
  return out;
}

// The lambdas share one rng, so the order of the push_back calls fixes the bytes of each entry; a
// generated entry added among them changes the generated ones after it.
std::vector<GroupEntry> typical_entries(const std::string& art_name, const Bytes& art, uint32_t seed) {
  Rng rng(seed ^ 0x5EED0001u);
  std::vector<GroupEntry> entries;
  auto noise = [&rng](size_t n) {
    Bytes b(n);
    for (auto& byte : b) byte = static_cast<uint8_t>(rng.next());
    return b;
  };
  auto text = [&rng](size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i)
      s += "define VALUE" + std::to_string(i) + " " + std::to_string(rng.range(0, 9999)) + "\r\n";
    return Bytes(s.begin(), s.end());
  };
  auto small_art = [&rng](int first_tile) {
    ArtOptions o;
    o.slots = 256;
    o.first_tile = first_tile;
    o.max_side = 16;
    o.empty_fraction = 0.6;
    return encode_art(generate_art(static_cast<uint32_t>(rng.next()), o));
  };
  entries.push_back({"PALETTE.DAT", noise(768 + 2)});
  entries.push_back({"LOOKUP.DAT", noise(1 + 256)});
  entries.push_back({"EMPTY.VOC", {}});
  // A 12-character neighbour whose name differs only in one digit.
  entries.push_back({"TILES011.ART", small_art(2816)});
  entries.push_back({art_name, art});
  // 3328 is 13 * 256, as 2816 above is 11 * 256: the number in the name times 256 is the first
  // tile.
  entries.push_back({"TILES013.ART", small_art(3328)});
  entries.push_back({"GAME.CON", text(40)});
  entries.push_back({"A.MAP", noise(300)});
  return entries;
}

Bytes encode_group(const std::vector<GroupEntry>& entries) {
  // 16 bytes of signature and count, then 16 per entry: 12 of name, 4 of size. No offsets are
  // stored, so contents must follow in directory order.
  const size_t directory_end = 16 + 16 * entries.size();
  size_t total = directory_end;
  for (const GroupEntry& e : entries) total += e.data.size();
  Bytes out(total, 0);
  std::memcpy(out.data(), kGroupSignature, 12);
  auto set32 = [&out](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  set32(12, static_cast<uint32_t>(entries.size()));
  size_t at = directory_end;
  for (size_t k = 0; k < entries.size(); ++k) {
    const GroupEntry& e = entries[k];
    // Longer names are cut at 12 bytes; shorter ones are padded by the zeros out was filled with.
    std::memcpy(out.data() + 16 + 16 * k, e.name.data(), std::min<size_t>(12, e.name.size()));
    set32(16 + 16 * k + 12, static_cast<uint32_t>(e.data.size()));
    if (!e.data.empty()) std::memcpy(out.data() + at, e.data.data(), e.data.size());
    at += e.data.size();
  }
  return out;
}

Bytes typical_group(const std::string& art_name, const Bytes& art, uint32_t seed) {
  return encode_group(typical_entries(art_name, art, seed));
}

Bytes expected_patch(const Art& copy, const Art& modified, int16_t tile_file_num) {
  const size_t n = copy.tiles.size();
  if (modified.tiles.size() != n) throw std::runtime_error("slot counts differ");
  Bytes out = {'A', 'R', 'T', ' ', 'P', 'a', 't', 'c', 'h', ' ', 'f', 'i', 'l', 'e', 0x1A, 0x20};
  put16(out, 2);
  put16(out, tile_file_num);
  put16(out, static_cast<int16_t>(n));
  put32(out, static_cast<uint32_t>(modified.tile_total));
  for (size_t i = 0; i < n; ++i) {
    const Tile& a = copy.tiles[i];
    const Tile& b = modified.tiles[i];
    if (a.width == b.width && a.height == b.height && a.attribute == b.attribute && a.pixels == b.pixels) {
      out.push_back(0);
      continue;
    }
    // A changed slot is written whole, even if one field differs: 1 + 2 + 2 + 4 bytes and the
    // pixels, 11 in all for a 2x1 tile.
    out.push_back(1);
    put16(out, b.width);
    put16(out, b.height);
    put32(out, b.attribute);
    out.insert(out.end(), b.pixels.begin(), b.pixels.end());
  }
  return out;
}

Art expected_rebuild(const Art& copy, const Art& modified) {
  Art out = modified;
  out.version = 1;
  out.first_tile = copy.first_tile;
  out.last_tile = copy.last_tile;
  out.trailing.clear();
  return out;
}

std::string art_file_name(int16_t tile_file_num) {
  char name[24];
  // Three characters is a minimum, sign included. The longest name, TILES-32768.ART, needs 16
  // bytes with its NUL.
  std::snprintf(name, sizeof name, "TILES%03d.ART", int{tile_file_num});
  return name;
}

std::string patch_file_name(int16_t tile_file_num) {
  char name[24];
  std::snprintf(name, sizeof name, "tiles%03d.dff", int{tile_file_num});
  return name;
}

Bytes read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  Bytes out;
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
  // fread returns 0 at the end and on error alike; ferror tells them apart and must be asked
  // before f is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw std::runtime_error("cannot read " + path);
  return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show up only here. It runs even after a
  // failed write, and a partial file stays behind.
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) throw std::runtime_error("cannot write " + path);
}

}  // namespace sample
