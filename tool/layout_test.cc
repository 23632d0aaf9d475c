// The bytes of the patch file and of the rebuilt ART file, worked out by hand.
#include <gtest/gtest.h>

#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;
using sample::Tile;

const Bytes kSignature = {0x41, 0x52, 0x54, 0x20, 0x50, 0x61, 0x74, 0x63, 0x68, 0x20, 0x66, 0x69, 0x6C, 0x65, 0x1A, 0x20};

Bytes patch_header(int tile_file_num, int slot_count, uint32_t tile_total) {
  Bytes b = kSignature;
  append16(b, 2);
  append16(b, tile_file_num);
  append16(b, slot_count);
  append32(b, tile_total);
  return b;
}

Bytes filled(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// "Identical" means the whole file: the header's tile total and every slot's
// sizes, attribute word and pixels.  A patch carries each difference.
TEST(Layout, IdenticalOnlyWhenHeaderAndEverySlotAreTheCopys) {
  sample::ArtOptions options;
  options.slots = 37;
  options.first_tile = 256;
  Art copy = sample::generate_art(5, options);
  copy.tile_total = 3027;
  Art other_total = copy;
  other_total.tile_total = 6144;
  const Art other_attributes = sample::modify(copy, sample::Change::kAttribute, 10, 6);
  Art one_attribute = copy;
  one_attribute.tiles[36].attribute ^= 0x80000000u;  // the last slot, its top bit only
  // Slot 0 grows by a byte, and slot 1 differs in its last byte only: the
  // pixels of slot 1 start a byte further on in the modified file than in
  // the copy, where the byte before them matches the copy's last one.
  Art shifted_copy = small_art();
  shifted_copy.last_tile = shifted_copy.first_tile + 1;
  shifted_copy.tiles = {{1, 1, 0, {255}}, {1, 4, 0, {255, 255, 255, 255}}};
  Art shifted = shifted_copy;
  shifted.tiles = {{1, 2, 0, {255, 255}}, {1, 4, 0, {255, 255, 255, 7}}};
  const struct {
    const char* name;
    const Art& copy;
    const Art& modified;
    std::string last_line;
  } rows[] = {
      {"the copy itself", copy, copy, "Complete. The files were identical."},
      {"another tile total", copy, other_total, "Complete. There were 0 changed slots, and 37 slots the same."},
      {"ten other attribute words", copy, other_attributes,
       "Complete. There were 10 changed slots, and 27 slots the same."},
      {"one attribute bit", copy, one_attribute, "Complete. There were 1 changed slots, and 36 slots the same."},
      {"a slot behind one of other sizes", shifted_copy, shifted,
       "Complete. There were 2 changed slots, and 0 slots the same."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    sample::write_file(dir / "DUKE3D.GRP", group_of(row.copy));
    sample::write_file(dir / "TILES012.ART", sample::encode_art(row.modified));
    RunResult r = run_tool(dir, {"12", "/make"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines.back(), row.last_line);
    const Bytes patch = sample::read_file(dir / "tiles012.dff");
    EXPECT_EQ(patch, sample::expected_patch(row.copy, row.modified, 12));
    EXPECT_EQ(Bytes(patch.begin(), patch.begin() + 26),
              patch_header(12, static_cast<int>(row.copy.tiles.size()),
                           static_cast<uint32_t>(row.modified.tile_total)));  // the modified file's value

    ASSERT_EQ(run_tool(dir, {"12", "/apply"}).status, 0);
    EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), sample::encode_art(row.modified));
  }
}

// A changed slot whose record differs from the copy in its attribute word
// only: token 1, the slot written whole, its pixels from the patch.
TEST(Layout, AnAttributeOnlyChangeIsWrittenWhole) {
  Art copy = small_art();
  Art modified = copy;
  modified.tiles[0].attribute = 0x01020304;
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_of(copy));
  sample::write_file(dir / "TILES012.ART", sample::encode_art(modified));
  ASSERT_EQ(run_tool(dir, {"12", "/make"}).status, 0);
  Bytes expected = patch_header(12, 4, 256);
  expected.push_back(1);
  append16(expected, 2);
  append16(expected, 2);
  append32(expected, 0x01020304);
  expected.insert(expected.end(), {1, 2, 3, 4, 0, 0, 0});
  EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), expected);
}

// Slots of every kind in one file, the copy third in its group file behind
// entries of 100 and 200 bytes.
struct Kinds {
  Art copy;
  Art modified;
  Bytes patch;  // by hand
  // The same by hand as earlier versions of the tool made it, with token 0
  // for the slots whose attribute word alone differs.
  Bytes older_patch;
};

Kinds kinds() {
  Kinds k;
  k.copy.tile_total = 512;
  k.copy.first_tile = 256;
  k.copy.last_tile = 256 + 5;
  Bytes p32 = filled(1024, 1);
  k.copy.tiles = {
      {3, 2, 0xA0, {10, 11, 12, 13, 14, 15}},
      {32, 32, 0xB0, p32},
      {0, 0, 0xC0, {}},
      {2, 2, 0xD0, {1, 2, 3, 4}},
      {0, 7, 0xE0, {}},
      {1, 1, 0xF0, {9}},
  };
  k.modified = k.copy;
  k.modified.tile_total = 1536;
  k.modified.tiles[0] = {3, 2, 0xA1, {10, 11, 12, 13, 14, 16}};  // only its last byte differs
  Bytes p64 = filled(4096, 3);
  k.modified.tiles[1] = {64, 64, 0xB1, p64};  // grows from 32x32
  k.modified.tiles[2].attribute = 0xC1;       // attribute only
  k.modified.tiles[3].attribute = 0xD1;
  k.modified.tiles[4] = {0, 5, 0xE1, {}};     // other sizes, still no pixels
  k.modified.trailing = {0xEE, 0xEE};

  Bytes& b = k.patch;
  b = patch_header(12, 6, 1536);
  b.push_back(1);
  append16(b, 3);
  append16(b, 2);
  append32(b, 0xA1);
  b.insert(b.end(), {10, 11, 12, 13, 14, 16});
  b.push_back(1);
  append16(b, 64);
  append16(b, 64);
  append32(b, 0xB1);
  b.insert(b.end(), p64.begin(), p64.end());
  Bytes& older = k.older_patch;
  older = b;
  older.insert(older.end(), {0, 0});
  b.push_back(1);
  append16(b, 0);
  append16(b, 0);
  append32(b, 0xC1);
  b.push_back(1);
  append16(b, 2);
  append16(b, 2);
  append32(b, 0xD1);
  b.insert(b.end(), {1, 2, 3, 4});
  for (Bytes* p : {&b, &older}) {
    p->push_back(1);
    append16(*p, 0);
    append16(*p, 5);
    append32(*p, 0xE1);
    p->push_back(0);
  }
  return k;
}

// The rebuild of the patch by hand, with the attribute words of slots 2 and 3.
Bytes rebuilt_art(const Kinds& k, uint32_t attribute2, uint32_t attribute3) {
  Bytes expected;
  append32(expected, 1);
  append32(expected, 1536);
  append32(expected, 256);
  append32(expected, 261);
  for (int w : {3, 64, 0, 2, 0, 1}) append16(expected, w);
  for (int h : {2, 64, 0, 2, 5, 1}) append16(expected, h);
  for (uint32_t a : {0xA1u, 0xB1u, attribute2, attribute3, 0xE1u, 0xF0u}) append32(expected, a);
  expected.insert(expected.end(), {10, 11, 12, 13, 14, 16});
  const Bytes& p64 = k.modified.tiles[1].pixels;
  expected.insert(expected.end(), p64.begin(), p64.end());
  expected.insert(expected.end(), {1, 2, 3, 4});
  expected.push_back(9);  // the group file moved on past the copy's 1024 bytes
  return expected;
}

Bytes group_with_art_third(const Art& art) {
  return sample::encode_group({{"A.DAT", filled(100, 5)}, {"B.DAT", filled(200, 6)}, {"TILES012.ART", sample::encode_art(art)}});
}

TEST(Layout, ChangedSlotsAreWrittenWholeAndTheRebuildTakesThemBack) {
  Kinds k = kinds();
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_with_art_third(k.copy));
  sample::write_file(dir / "TILES012.ART", sample::encode_art(k.modified));

  RunResult made = run_tool(dir, {"12", "/make"});
  ASSERT_EQ(made.status, 0);
  EXPECT_EQ(made.lines.back(), "Complete. There were 5 changed slots, and 1 slots the same.");
  EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), k.patch);

  RunResult applied = run_tool(dir, {"12", "/apply"});
  ASSERT_EQ(applied.status, 0);
  const Bytes expected = rebuilt_art(k, 0xC1, 0xD1);
  EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), expected);
  Art without_trailing = k.modified;
  without_trailing.trailing.clear();
  EXPECT_EQ(expected, sample::encode_art(without_trailing));
}

// The format has not changed: a patch that gives token 0 to a slot whose
// attribute word alone differs still applies, and the slot keeps the copy's.
TEST(Layout, AnOlderPatchAppliesAsBefore) {
  Kinds k = kinds();
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_with_art_third(k.copy));
  sample::write_file(dir / "tiles012.dff", k.older_patch);
  RunResult applied = run_tool(dir, {"12", "/apply"});
  ASSERT_EQ(applied.status, 0);
  EXPECT_EQ(applied.lines.back(), "Complete.");
  EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), rebuilt_art(k, 0xC0, 0xD0));
}

TEST(Layout, InvalidTokenLeavesAValidFileWithEmptySlotsFromThereOn) {
  Kinds k = kinds();
  Bytes patch = k.patch;
  size_t slot3 = 26 + (9 + 6) + (9 + 4096) + 9;
  ASSERT_EQ(patch.at(slot3), 1);
  patch[slot3] = 2;

  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_with_art_third(k.copy));
  sample::write_file(dir / "tiles012.dff", patch);
  RunResult r = run_tool(dir, {"12", "/apply"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.lines.back(), "Complete.");

  Art rebuilt = sample::decode_art(sample::read_file(dir / "TILES012.ART"));
  ASSERT_EQ(rebuilt.tiles.size(), 6u);
  EXPECT_EQ(rebuilt.tiles[0].pixels, k.modified.tiles[0].pixels);
  EXPECT_EQ(rebuilt.tiles[1].width, 64);
  EXPECT_EQ(rebuilt.tiles[2].attribute, 0xC1u);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(rebuilt.tiles[i].width, 0) << i;
    EXPECT_EQ(rebuilt.tiles[i].height, 0) << i;
    EXPECT_EQ(rebuilt.tiles[i].attribute, k.copy.tiles[i].attribute) << i;
  }
  EXPECT_TRUE(rebuilt.trailing.empty());
}

TEST(Layout, PatchAppliesToACopyOfAnotherFirstTileWithTheSameCount) {
  Kinds k = kinds();
  Art other = k.copy;
  other.first_tile = 0;
  other.last_tile = 5;
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_with_art_third(other));
  sample::write_file(dir / "tiles012.dff", k.patch);
  ASSERT_EQ(run_tool(dir, {"12", "/apply"}).status, 0);
  Art rebuilt = sample::decode_art(sample::read_file(dir / "TILES012.ART"));
  EXPECT_EQ(rebuilt.first_tile, 0);
  EXPECT_EQ(rebuilt.last_tile, 5);
  EXPECT_EQ(rebuilt.tile_total, 1536);
}

}  // namespace
}  // namespace tilefix::testing
