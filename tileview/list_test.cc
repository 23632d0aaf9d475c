// `tileview list`: the lines for an ART file, a group file and a patch read
// against its group file, whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tileview_run.h"

namespace tileview_test {
namespace {

using sample::Art;
using sample::Bytes;
using test_support::TempDir;

// The expected rows below are padded to line up with this heading, so a change to a column's width
// has to be made in both.
const char kColumns[] = "  tile        size frames type    x    y speed  attribute";

// small_art(): 2x2, 0x0, 3x1 and 1x1 at tiles 0 to 3.
const std::vector<std::string> kSmallArtRows = {
    "     0         2x2     17    0   17   17     1  0x11111111",
    "     1         0x0     34    0   34   34     2  0x22222222",
    "     2         3x1      0    0    0    0     0  0x00000000",
    "     3         1x1      4    1    0    0     0  0x00000044",
};

// What the listing prints for one ART file: its heading, the column line, then the rows.
std::vector<std::string> block(const std::string& heading, const std::vector<std::string>& rows) {
  std::vector<std::string> lines = {heading, kColumns};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

// `files` goes in after the command unchanged, so the tests also pass options such as --art
// through it.
Ran list(const TempDir& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"list"};
  args.insert(args.end(), files.begin(), files.end());
  return run_in(dir, args);
}

TEST(List, AnArtFileSlotBySlot) {
  Art art = test_support::small_art();
  // Offsets are signed bytes: -3 across, -127 down; 5 frames of type 1 at speed 10.
  art.tiles[2].attribute = 0x1A81FD45u;
  // The last tile number is inclusive: 3072 to 3075 are the four slots of small_art().
  art.first_tile = 3072;
  art.last_tile = 3075;
  TempDir dir;
  sample::write_file(dir / "TILES012.ART", sample::encode_art(art));
  Ran r = list(dir, {"TILES012.ART"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty());
  // The word 0x1A81FD45 is taken apart from its low end: 0x45 holds 5 in its low six bits and 1 in
  // the two above, 0xFD is -3, 0x81 is -127, and the low four bits of 0x1A are 10.
  EXPECT_EQ(r.out, block("TILES012.ART: tiles 3072 to 3075 (4 slots)",
                         {
                             "  3072         2x2     17    0   17   17     1  0x11111111",
                             "  3073         0x0     34    0   34   34     2  0x22222222",
                             "  3074         3x1      5    1   -3 -127    10  0x1A81FD45",
                             "  3075         1x1      4    1    0    0     0  0x00000044",
                         }));
}

// GAME.CON stands between the two ART files to show that other entries are passed over, and the
// second name is in lower case to show that the ending matches in either case.
TEST(List, TheArtFilesOfAGroupFile) {
  Art second = test_support::small_art();
  second.first_tile = 256;
  second.last_tile = 259;
  TempDir dir;
  sample::write_file(dir / "two.grp",
                     sample::encode_group({{"TILES000.ART", sample::encode_art(test_support::small_art())},
                                           {"GAME.CON", {'x'}},
                                           {"tiles001.art", sample::encode_art(second)}}));
  sample::write_file(dir / "none.grp", sample::encode_group({{"GAME.CON", {'x'}}}));
  std::vector<std::string> both = block("two.grp: TILES000.ART: tiles 0 to 3 (4 slots)", kSmallArtRows);
  // One blank line parts the two blocks; none follows the last.
  both.push_back("");
  std::vector<std::string> second_rows = kSmallArtRows;
  // The tile number fills the first six characters, so three spaces and "256" replace "     0"
  // without moving the other columns.
  for (size_t i = 0; i < second_rows.size(); ++i) second_rows[i].replace(0, 6, "   " + std::to_string(256 + i));
  for (const std::string& line : block("two.grp: tiles001.art: tiles 256 to 259 (4 slots)", second_rows)) {
    both.push_back(line);
  }
  EXPECT_EQ(list(dir, {"two.grp"}).out, both);
  // The option is spelled in capitals, yet the heading shows the name as the directory has it.
  EXPECT_EQ(list(dir, {"--art", "TILES001.ART", "two.grp"}).out,
            block("two.grp: tiles001.art: tiles 256 to 259 (4 slots)", second_rows));
  // none.grp lacks the entry, so the run fails even though two.grp has it.
  EXPECT_EQ(list(dir, {"none.grp", "two.grp", "--art", "tiles000.art"}).status, 1);  // --art counts for each
  // Without --art, a group file that holds no ART file is reported by a line of its own and is not
  // an error.
  Ran none = list(dir, {"none.grp"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, std::vector<std::string>{"none.grp: no ART file in it"});
}

// Builds the record of a changed slot: a 1, the width, the height, the attribute word and then the
// pixels. A slot that keeps the copy is a single 0 byte instead.
void append_record(Bytes& patch, int16_t w, int16_t h, uint32_t attribute, const Bytes& pixels) {
  patch.push_back(1);
  test_support::append16(patch, w);
  test_support::append16(patch, h);
  test_support::append32(patch, attribute);
  patch.insert(patch.end(), pixels.begin(), pixels.end());
}

// A patch of small_art() by hand: slot 0 with one pixel and its attribute
// changed, slot 1 filled, slot 2 the same, slot 3 a record that repeats the
// copy; the group file is the one beside it, found ignoring letter case, or
// the one named with --group.
TEST(List, APatchSaysWhatIsTheSameAndWhatChanged) {
  const Art copy = test_support::small_art();
  // A patch of the copy against itself supplies a valid header for these tiles; its slot records
  // are dropped and written by hand below.
  const Bytes unchanged = sample::expected_patch(copy, copy, 12);
  Bytes patch(unchanged.begin(), unchanged.begin() + 26);  // the header
  // One of the four pixel bytes differs from the copy. The new attribute word gives 5 frames of
  // type 1 (0x45) and -3 across (0xFD).
  append_record(patch, 2, 2, 0x0000FD45u, {1, 2, 9, 4});
  // The copy's slot is 0x0, so the size is what gets reported, with no count of pixels, and the
  // attribute stays unmentioned because it is the same.
  append_record(patch, 2, 1, 0x22222222u, {7, 7});
  patch.push_back(0);
  // This slot counts among the 3 changed ones: having a record decides that, not whether its
  // contents differ.
  append_record(patch, 1, 1, 0x44u, {8});
  const std::vector<std::string> expected = {
      "tiles012.dff against DUKE3D.GRP: TILES012.ART, tiles 0 to 3 (4 slots): 3 changed, 1 the same",
      std::string(kColumns) + "   patch",
      "     0         2x2      5    1   -3    0     0  0x0000FD45  changed: pixels 1 of 4 bytes, attribute 0x11111111 "
      "-> 0x0000FD45",
      "     1         2x1     34    0   34   34     2  0x22222222  changed: size 0x0 -> 2x1",
      "     2         3x1      0    0    0    0     0  0x00000000  same",
      "     3         1x1      4    1    0    0     0  0x00000044  changed: nothing differs from the copy",
  };
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", test_support::group_of(copy));
  sample::write_file(dir / "tiles012.dff", patch);
  // No --group here, so the group file has to be found next to the patch; the heading shows its
  // name in the capitals it has on disk.
  Ran beside = list(dir, {"tiles012.dff"});
  EXPECT_EQ(beside.status, 0);
  EXPECT_TRUE(beside.err.empty());
  EXPECT_EQ(beside.out, expected);

  // Here no group file lies beside the patch, so the listing can succeed only by way of --group,
  // whose path is taken from the directory of the run and not from the patch's.
  TempDir elsewhere;
  std::filesystem::create_directory(elsewhere / "kit");
  sample::write_file(elsewhere / "kit/tiles012.dff", patch);
  sample::write_file(elsewhere / "game.grp", test_support::group_of(copy));
  std::vector<std::string> named = expected;
  named[0] = "kit/tiles012.dff against game.grp: TILES012.ART, tiles 0 to 3 (4 slots): 3 changed, 1 the same";
  EXPECT_EQ(list(elsewhere, {"--group", "game.grp", "kit/tiles012.dff"}).out, named);
}

std::string hex_word(uint32_t v) { return "0x" + platform::hexadecimal(v, 8); }

// The patch TILEFIX makes of a sample game: the changed slots are those
// whose sizes, pixels or attribute words differ.
TEST(List, APatchOfTheSampleGame) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 40;
  recipe.changes = {
      {sample::Change::kSizes, 2, 5}, {sample::Change::kLastPixel, 2, 6}, {sample::Change::kAttribute, 3, 7}};
  const test_support::SampleGame game = test_support::make_game(recipe);
  TempDir dir;
  sample::write_file(dir / "duke3d.grp", game.group);
  sample::write_file(dir / "tiles012.dff", game.patch);
  Ran r = list(dir, {"tiles012.dff"});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 2 + game.copy.tiles.size());
  int changed = 0;
  for (size_t i = 0; i < game.copy.tiles.size(); ++i) {
    const sample::Tile& a = game.copy.tiles[i];
    const sample::Tile& b = game.modified.tiles[i];
    const std::string& line = r.out[2 + i];
    SCOPED_TRACE(line);
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.attribute == b.attribute) {
      EXPECT_EQ(line.substr(line.size() - 6), "  same");
      continue;
    }
    ++changed;
    const std::string sizes = std::to_string(a.width) + "x" + std::to_string(a.height) + " -> " +
                              std::to_string(b.width) + "x" + std::to_string(b.height);
    // Starts from the case of one changed pixel byte. A change of size takes precedence over it,
    // and the attribute leads only when size and pixels are both the same.
    std::string what = "pixels 1 of " + std::to_string(b.pixels.size()) + " bytes";
    if (a.width != b.width || a.height != b.height) {
      what = "size " + sizes;
    } else if (a.pixels == b.pixels) {
      what = "attribute " + hex_word(a.attribute) + " -> " + hex_word(b.attribute);
    }
    // Looks for the start of the description only, since a line may go on to name the attribute
    // after the pixels.
    EXPECT_NE(line.find("  changed: " + what), std::string::npos);
  }
  // Keeps the test from passing on a game in which hardly any slot was changed.
  EXPECT_GE(changed, 2);
  EXPECT_EQ(r.out[0], "tiles012.dff against duke3d.grp: TILES012.ART, tiles 0 to 39 (40 slots): " +
                          std::to_string(changed) + " changed, " + std::to_string(40 - changed) + " the same");
}

}  // namespace
}  // namespace tileview_test
