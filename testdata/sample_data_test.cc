/*
 * Checks the sample generators against layouts worked out by hand: the bytes of ART and group
 * files, the slot count rule, the changes modify makes, and the expected patch and rebuild. le32
 * and le16 read fields without sample_data's own readers, so a byte order mistake there cannot
 * cancel itself out. small_art supplies a mix of awkward tiles for the layout and decoding tests.
 * The seeds are constants, so results do not vary from run to run.
 */
#include "testdata/sample_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace sample {
namespace {

// b[at + 3] is widened before the shift because a byte of 0x80 or more moved up 24 bits would
// reach the sign bit of an int, as the 0xDE of 0xDEADBEEF does.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
int16_t le16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

// Slot 3 stays as generated, so its size is not fixed here and tests read it from the Art.
// last_tile comes out as 256 + 5 - 1 = 260.
Art small_art() {
  ArtOptions o;
  o.slots = 5;
  o.first_tile = 256;
  Art art = generate_art(3, o);
  art.tiles[0] = Tile{2, 3, 0xDEADBEEF, {1, 2, 3, 4, 5, 6}};
  art.tiles[1] = Tile{0, 0, 7, {}};
  art.tiles[2] = Tile{-1, 4, 9, {}};  // negative area: no pixel bytes
  art.tiles[4] = Tile{1, 1, 0, {42}};
  art.trailing = {0xAA, 0xBB};
  return art;
}

TEST(SampleArt, EncodeLaysOutHeaderTablesAndBlocks) {
  const Art art = small_art();
  const Bytes b = encode_art(art);
  const size_t n = 5;
  size_t pixels = 0;
  for (const Tile& t : art.tiles) pixels += t.pixels.size();
  ASSERT_EQ(b.size(), 16 + 8 * n + pixels + 2);
  EXPECT_EQ(le32(b, 0), 1u);
  EXPECT_EQ(le32(b, 8), 256u);
  EXPECT_EQ(le32(b, 12), 260u);
  EXPECT_EQ(le16(b, 16), 2);                       // width of slot 0
  EXPECT_EQ(le16(b, 16 + 2 * 2), -1);              // width of slot 2
  EXPECT_EQ(le16(b, 16 + 2 * n), 3);               // height of slot 0
  EXPECT_EQ(le32(b, 16 + 4 * n), 0xDEADBEEFu);     // attribute of slot 0
  EXPECT_EQ(le32(b, 16 + 4 * n + 4), 7u);          // attribute of slot 1
  EXPECT_EQ(b[16 + 8 * n], 1);                     // first pixel of slot 0
  EXPECT_EQ(b[16 + 8 * n + 6 + art.tiles[3].pixels.size()], 42);  // slot 4 right after slot 3
  EXPECT_EQ(b[b.size() - 2], 0xAA);
}

TEST(SampleArt, DecodeInvertsEncodeAndRejectsEveryCut) {
  const Art art = small_art();
  const Bytes b = encode_art(art);
  EXPECT_EQ(encode_art(decode_art(b)), b);
  // Cuts inside the trailing bytes are left out: such a file is still well formed and decodes with
  // a shorter trailing.
  const size_t end_of_blocks = b.size() - art.trailing.size();
  for (size_t cut = 0; cut < end_of_blocks; ++cut) {
    const Bytes shorter(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(decode_art(shorter), std::runtime_error) << "cut at " << cut;
  }
  Bytes bad_version = b;
  bad_version[2] = 1;  // low 16 bits still 1
  EXPECT_THROW(decode_art(bad_version), std::runtime_error);
}

TEST(SampleArt, DecodeCountsTheSlotsInSixteenBits) {
  const struct {
    int32_t first_tile, last_tile;
    int slots;  // 0: refused
  } rows[] = {
      {0, 65538, 3},           // 65539 slots are 3 in 16 bits
      {256, 260, 5},
      {0, 32766, 32767},
      {0, 32767, 0},           // -32768 in 16 bits
      {0, 65535, 0},           // 0 in 16 bits
      {7, 2, 0},               // -4
      {INT32_MIN, INT32_MAX, 0},  // 2^32
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.first_tile << ".." << row.last_tile);
    Art art;
    art.first_tile = row.first_tile;
    art.last_tile = row.last_tile;
    // The tiles are 0x0, so the files hold no pixels: the largest, with 32767 slots, is 16 + 8 *
    // 32767 = 262152 bytes.
    art.tiles.resize(static_cast<size_t>(row.slots));
    const Bytes b = encode_art(art);
    if (row.slots == 0) {
      EXPECT_THROW(decode_art(b), std::runtime_error);
    } else {
      EXPECT_EQ(decode_art(b).tiles.size(), static_cast<size_t>(row.slots));
    }
  }
}

TEST(SampleArt, GenerationIsDeterministicAndLooksReal) {
  ArtOptions o;
  EXPECT_EQ(encode_art(generate_art(9, o)), encode_art(generate_art(9, o)));
  EXPECT_NE(encode_art(generate_art(9, o)), encode_art(generate_art(10, o)));

  const Art art = generate_art(9, o);
  ASSERT_EQ(art.tiles.size(), 256u);
  EXPECT_EQ(art.last_tile - art.first_tile + 1, 256);
  int empty = 0, with_attribute = 0;
  for (const Tile& t : art.tiles) {
    EXPECT_EQ((t.width == 0), (t.height == 0)) << "one side zero";
    EXPECT_EQ(t.pixels.size(), static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    empty += t.width == 0;
    with_attribute += t.attribute != 0;
  }
  // With empty_fraction 0.2 about 51 of 256 slots are empty, and about 128 have an attribute; the
  // bounds leave wide room for chance.
  EXPECT_GT(empty, 20);
  EXPECT_LT(empty, 90);
  EXPECT_GT(with_attribute, 80);
  EXPECT_LT(with_attribute, 180);

  ArtOptions big;
  big.pixel_bytes = 4 << 20;
  size_t total = 0;
  for (const Tile& t : generate_art(1, big).tiles) total += t.pixels.size();
  EXPECT_GT(total, size_t{3} << 20);
  EXPECT_LT(total, size_t{5} << 20);
}

// How slot i of `b` differs from slot i of `a`.
enum Diff { kNone, kPixelsOnly, kLastOnly, kSizesChanged, kAttributeOnly };
// Compares sizes before pixels, so equal lengths can be assumed below. end() - 1 needs a non-empty
// tile, which holds here: at equal lengths, differing pixels mean there is at least one.
Diff diff(const Tile& a, const Tile& b) {
  if (a.width != b.width || a.height != b.height) return kSizesChanged;
  if (a.pixels != b.pixels) {
    const bool last_only = std::equal(a.pixels.begin(), a.pixels.end() - 1, b.pixels.begin()) &&
                           a.attribute == b.attribute;
    return last_only ? kLastOnly : kPixelsOnly;
  }
  return a.attribute != b.attribute ? kAttributeOnly : kNone;
}

TEST(SampleArt, ModifyMakesExactlyTheAskedChanges) {
  const Art art = generate_art(5);
  // Emptied and filled slots count as kSizesChanged because diff looks at the sides first, and one
  // of the two tiles is 0x0.
  struct Case {
    Change change;
    Diff want;
  } cases[] = {{Change::kPixels, kPixelsOnly},    {Change::kLastPixel, kLastOnly},
               {Change::kSizes, kSizesChanged},    {Change::kAttribute, kAttributeOnly},
               {Change::kEmptied, kSizesChanged},  {Change::kFilled, kSizesChanged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    const Art out = modify(art, c.change, 4, 77);
    EXPECT_EQ(encode_art(out), encode_art(modify(art, c.change, 4, 77)));
    int changed = 0;
    for (size_t i = 0; i < art.tiles.size(); ++i) {
      const Diff d = diff(art.tiles[i], out.tiles[i]);
      if (d == kNone) continue;
      ++changed;
      if (c.want == kPixelsOnly) {
        // A random run may be just the last byte, which diff reports as kLastOnly.
        EXPECT_TRUE(d == kPixelsOnly || d == kLastOnly);
      } else {
        EXPECT_EQ(d, c.want);
      }
      const Tile& t = out.tiles[i];
      EXPECT_EQ(t.pixels.size(), static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
      if (c.change == Change::kEmptied) {
        EXPECT_EQ(t.width + t.height, 0);
      }
      if (c.change == Change::kFilled) {
        EXPECT_EQ(art.tiles[i].width + art.tiles[i].height, 0);
      }
    }
    // Holds because modify picks distinct slots and each kind of change yields a value unlike the
    // old one. It also needs at least 4 candidates for each kind among the 256 slots.
    EXPECT_EQ(changed, 4);
  }
}

TEST(SampleGroup, DirectoryAndContentsFollowTheLayout) {
  const std::vector<GroupEntry> entries = {
      {"TILES012.ART", {1, 2, 3}}, {"E", {}}, {"SHORT.DAT", {9, 9}}, {"TILES012.ART", {4}}};
  const Bytes g = encode_group(entries);
  ASSERT_EQ(g.size(), 16 + 16 * 4 + 6u);
  // Literal bytes rather than kGroupSignature, so a change to the constant shows up here.
  EXPECT_EQ(std::memcmp(g.data(), "\x4B\x65\x6E\x53\x69\x6C\x76\x65\x72\x6D\x61\x6E", 12), 0);
  EXPECT_EQ(le32(g, 12), 4u);
  EXPECT_EQ(std::memcmp(g.data() + 16, "TILES012.ART", 12), 0);  // no NUL after 12 characters
  EXPECT_EQ(le32(g, 16 + 12), 3u);
  EXPECT_EQ(g[32], 'E');
  EXPECT_EQ(g[33], 0);
  EXPECT_EQ(g[32 + 11], 0);
  EXPECT_EQ(g[16 + 16 * 4], 1);          // entry 0 right after the directory
  EXPECT_EQ(g[16 + 16 * 4 + 3], 9);      // entry 2 after 3 + 0 bytes
  EXPECT_EQ(g[16 + 16 * 4 + 5], 4);      // the duplicate last

  const Bytes art = encode_art(generate_art(1));
  const Bytes typical = typical_group("TILES012.ART", art, 1);
  const auto parts = typical_entries("TILES012.ART", art, 1);
  // The group stores no offsets, so the place of the ART file is found by adding up the sizes
  // before it. The loop has no bound and relies on the name being present.
  size_t offset = 16 + 16 * parts.size();
  size_t at = 0;
  while (parts[at].name != "TILES012.ART") offset += parts[at++].data.size();
  ASSERT_EQ(at, 4u);
  EXPECT_TRUE(std::equal(art.begin(), art.end(), typical.begin() + static_cast<std::ptrdiff_t>(offset)));
  bool has_empty = false;
  for (const auto& e : parts) has_empty |= e.data.empty();
  EXPECT_TRUE(has_empty);
}

TEST(SampleOracle, PatchAndRebuildOfKnownChanges) {
  ArtOptions o;
  o.slots = 3;
  Art copy = generate_art(2, o);
  copy.tiles = {Tile{1, 2, 5, {7, 8}}, Tile{0, 0, 6, {}}, Tile{1, 1, 1, {3}}};
  const Bytes same = expected_patch(copy, copy, 12);
  // 26 header bytes (16 of signature, three 16-bit fields, one 32-bit) and one 0 for each
  // unchanged slot.
  ASSERT_EQ(same.size(), 26u + 3);
  EXPECT_EQ(std::memcmp(same.data(), "ART Patch file\x1A\x20", 16), 0);
  EXPECT_EQ(le16(same, 16), 2);
  EXPECT_EQ(le16(same, 18), 12);
  EXPECT_EQ(le16(same, 20), 3);
  EXPECT_EQ(le32(same, 22), static_cast<uint32_t>(copy.tile_total));
  EXPECT_EQ(same[26] | same[27] | same[28], 0);

  Art modified = copy;
  modified.tile_total = 999;
  modified.tiles[0].attribute = 55;        // attribute only: a changed slot, written whole
  modified.tiles[2] = Tile{2, 1, 4, {3, 9}};
  const Bytes patch = expected_patch(copy, modified, 12);
  // Slot 0: flag 1, sides 1 and 2, attribute 55, pixels 7 8, 11 bytes. Slot 1: a lone 0. Slot 2:
  // 11 bytes again, for 2x1, attribute 4, pixels 3 9.
  const Bytes want = {1, 1, 0, 2, 0, 55, 0, 0, 0, 7, 8, 0, 1, 2, 0, 1, 0, 4, 0, 0, 0, 3, 9};
  ASSERT_EQ(patch.size(), 26 + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), patch.begin() + 26));
  EXPECT_EQ(le32(patch, 22), 999u);

  const Art rebuilt = expected_rebuild(copy, modified);
  EXPECT_EQ(rebuilt.tile_total, 999);
  EXPECT_EQ(rebuilt.tiles[0].attribute, 55u);
  EXPECT_EQ(rebuilt.tiles[1].attribute, 6u);
  EXPECT_EQ(rebuilt.tiles[2].attribute, 4u);
  // The minus sign counts towards the width of three, leaving two digits.
  EXPECT_EQ(art_file_name(-5), "TILES-05.ART");
  EXPECT_EQ(patch_file_name(12), "tiles012.dff");
}

}  // namespace
}  // namespace sample
