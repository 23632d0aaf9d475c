// Make, then apply, on generated files: the patch matches an independent
// model of it, and the rebuild reproduces the modified file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;
using sample::Change;

// The parameters of one generated file. The last row of kShapes starts at a negative tile number,
// which the patch and the rebuild have to survive too.
struct Shape {
  int slots;
  int max_side;
  int32_t first_tile;
};

// Small and large tiles; 300x300 tiles span several stream blocks.
const Shape kShapes[] = {{1, 8, 0}, {17, 1, 0}, {256, 64, 0}, {300, 24, 256}, {40, 300, 4096}, {2000, 6, -7}};

// A failed ASSERT leaves only this function, so a caller's loop still goes on to its next shape.
void round_trip(const Art& copy, const Art& modified, int16_t tile_file_num) {
  TempDir dir;
  std::string art_name = sample::art_file_name(tile_file_num);
  // The group holds the unmodified copy and the directory holds the modified file under the same
  // name, which is the pair that /make compares.
  sample::write_file(dir / "DUKE3D.GRP", sample::typical_group(art_name, sample::encode_art(copy), 3));
  sample::write_file(dir / art_name, sample::encode_art(modified));

  RunResult made = run_tool(dir, {std::to_string(tile_file_num), "/make"});
  ASSERT_EQ(made.status, 0) << made.lines.back();
  Bytes patch = sample::read_file(dir / sample::patch_file_name(tile_file_num));
  // Checked before applying, since a mistake shared by make and apply could cancel out in the
  // rebuilt file.
  ASSERT_EQ(patch, sample::expected_patch(copy, modified, tile_file_num));

  ::unlink((dir / art_name).c_str());
  // The modified file is gone by now, so the rebuild can come only from the group's copy and the
  // patch.
  RunResult applied = run_tool(dir, {std::to_string(tile_file_num), "/apply"});
  ASSERT_EQ(applied.status, 0) << applied.lines.back();
  const Bytes rebuilt = sample::read_file(dir / art_name);
  EXPECT_EQ(rebuilt, sample::encode_art(sample::expected_rebuild(copy, modified)));
  // Every part of the modified file comes back but the bytes after its last
  // tile, which no patch carries.
  Art without_trailing = modified;
  without_trailing.trailing.clear();
  EXPECT_EQ(rebuilt, sample::encode_art(without_trailing));
  // The three are the group, the patch and the rebuilt art file.
  EXPECT_EQ(snapshot(dir.path()).size(), 3u);  // no temporary left behind
}

// The enumerator's value is the index, so kNames has to keep the order of Change and gain a name
// with each new kind.
std::string change_name(const ::testing::TestParamInfo<Change>& info) {
  static const char* const kNames[] = {"Pixels", "LastPixel", "Sizes", "Attribute", "Emptied", "Filled"};
  return kNames[static_cast<int>(info.param)];
}

class RoundTrip : public ::testing::TestWithParam<Change> {};

TEST_P(RoundTrip, ReproducesTheModifiedFile) {
  uint32_t seed = 1;
  for (const Shape& shape : kShapes) {
    sample::ArtOptions options;
    options.slots = shape.slots;
    options.max_side = shape.max_side;
    options.first_tile = shape.first_tile;
    Art copy = sample::generate_art(seed, options);
    // The number of changes grows with the file: 1 for 17 slots, 13 for 256 and 101 for 2000.
    Art modified = sample::modify(copy, GetParam(), 1 + shape.slots / 20, seed + 1);
    // A different tile_total shows that the patch carries it, and the trailing bytes give
    // round_trip something that must be dropped.
    modified.tile_total = copy.tile_total + 1;
    modified.trailing = {1, 2, 3};
    SCOPED_TRACE(::testing::Message() << "slots " << shape.slots << " side " << shape.max_side);
    // Seeds run from 1 to 6, so the third and sixth shapes use number 5 and the others 12.
    round_trip(copy, modified, static_cast<int16_t>(seed % 3 == 0 ? 5 : 12));
    ++seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, RoundTrip,
                         ::testing::Values(Change::kPixels, Change::kLastPixel, Change::kSizes, Change::kAttribute,
                                           Change::kEmptied, Change::kFilled),
                         change_name);

TEST(RoundTrip, EveryKindOfChangeAtOnce) {
  sample::ArtOptions options;
  options.slots = 512;
  options.max_side = 96;
  Art copy = sample::generate_art(77, options);
  Art modified = copy;
  uint32_t seed = 100;
  // Each kind is applied on top of the result so far, so one slot may be changed more than once.
  for (Change c : {Change::kPixels, Change::kLastPixel, Change::kSizes, Change::kAttribute, Change::kEmptied,
                   Change::kFilled}) {
    modified = sample::modify(modified, c, 12, seed++);
  }
  round_trip(copy, modified, 12);
  // Identical files give a patch without changed slots, which still has to rebuild the file.
  round_trip(copy, copy, 12);
}

// A changed tile as large as the copy's goes over the copy's bytes while the
// output's buffer holds them: one that lies across two of its blocks (256 KiB
// on POSIX, 63.5 KiB on DOS) keeps its place, and so does the next one.
TEST(RoundTrip, ChangedTilesAcrossTheOutputsBlocks) {
  Art copy;
  copy.tile_total = 4;
  copy.last_tile = 3;
  for (auto [width, height] : {std::pair{512, 511}, {100, 100}, {60, 60}, {3, 3}}) {
    sample::Tile tile;
    tile.width = static_cast<int16_t>(width);
    tile.height = static_cast<int16_t>(height);
    for (int k = 0; k < width * height; ++k) tile.pixels.push_back(static_cast<uint8_t>(k * 7 + width));
    copy.tiles.push_back(tile);
  }
  Art modified = copy;
  for (size_t i : {1u, 2u}) {
    for (uint8_t& b : modified.tiles[i].pixels) b = static_cast<uint8_t>(b + 1);
  }
  round_trip(copy, modified, 12);
}

}  // namespace
}  // namespace tilefix::testing
