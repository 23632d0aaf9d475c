// Finding the ART file in the group file, and the headers that are refused.
#include "formats/art_format.h"
#include "formats/group_format.h"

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
using sample::GroupEntry;

// Overwrites the entry count, the four little-endian bytes behind the signature, in its own copy
// of the group. The entries stay, so the count can deny an entry that is really there.
Bytes with_count(Bytes group, uint32_t count) {
  for (int i = 0; i < 4; ++i) group[12 + i] = static_cast<uint8_t>(count >> (8 * i));
  return group;
}

// The range and the number of tiles are set apart from each other, so a header can claim slots the
// file does not hold: empty_slots(0, 32767, 0) claims 32768 and has none.
Art empty_slots(int32_t first_tile, int32_t last_tile, size_t slots) {
  Art a;
  a.first_tile = first_tile;
  a.last_tile = last_tile;
  a.tiles.resize(slots);
  return a;
}

// Each row is one /make run on a group file and a modified file. Where the copy is accepted and
// the modified file equals it, the run must end in "identical", which shows that the right entry
// was found and read.
TEST(GroupLookup, FindsTheCopyAndRefusesBadHeaders) {
  const Art art = small_art();
  const Bytes encoded = sample::encode_art(art);
  Art version_hi = art;
  // The low 16 bits are 1, the valid version, so this is refused only if all 32 bits are compared.
  version_hi.version = 0x00010001;
  Art garbage = art;
  garbage.version = 2;
  // More entries than a signed 16-bit counter reaches, with and without the
  // copy behind them: the search ends where the directory does.
  std::vector<GroupEntry> many(40000, GroupEntry{"X.DAT", {}});
  // Encoded before the copy is added to the list, so this group has 40000 entries and no match.
  const Bytes without = sample::encode_group(many);
  many.push_back({"TILES012.ART", encoded});
  // The most slots that are accepted: 32766 - 0 + 1 = 32767.
  const Art widest = empty_slots(0, 32766, 32767);
  Art wrapping = small_art();  // tiles 0 to 65538, which the tables count as 3
  wrapping.tiles.resize(3);
  wrapping.last_tile = 65538;

  const std::string identical = "Complete. The files were identical.";
  const std::string not_found = "Error: TILES012.ART not found in group file.";
  const std::string invalid = "Error: invalid art file.";
  const std::string too_different = "Unable to make diff: files are too different.";
  struct Row {
    const char* name;
    Bytes group;
    Bytes modified;
    std::string last_line;
    int status;
  } rows[] = {
      {"first entry", sample::encode_group({{"TILES012.ART", encoded}, {"B", {1}}}), encoded, identical, 0},
      {"lower-case entry name", sample::encode_group({{"A", {1, 2}}, {"tiles012.art", encoded}}), encoded, identical, 0},
      {"eleven characters do not match", sample::encode_group({{"TILES12.ART", encoded}}), encoded, not_found, 1},
      {"first of two wins", sample::encode_group({{"TILES012.ART", encoded}, {"TILES012.ART", sample::encode_art(garbage)}}),
       encoded, identical, 0},
      {"first of two wins, bad", sample::encode_group({{"TILES012.ART", sample::encode_art(garbage)}, {"TILES012.ART", encoded}}),
       encoded, invalid, 1},
      {"entry count 0", with_count(group_of(art), 0), encoded, not_found, 1},
      {"entry count negative", with_count(group_of(art), 0x80000000u), encoded, not_found, 1},
      {"more entries than 16 bits count", sample::encode_group(many), encoded, identical, 0},
      {"not among more entries than 16 bits count", without, encoded, not_found, 1},
      {"version with high bits", group_of(version_hi), encoded, invalid, 1},
      {"no slots", group_of(empty_slots(7, 6, 0)), encoded, invalid, 1},
      {"negative slot count", group_of(empty_slots(7, 2, 0)), encoded, invalid, 1},
      {"32768 slots", group_of(empty_slots(0, 32767, 0)), encoded, invalid, 1},
      {"slot count wraps to 0", group_of(empty_slots(INT32_MIN, INT32_MAX, 0)), encoded, invalid, 1},
      {"slot count 0 in 16 bits", group_of(empty_slots(0, 65535, 0)), encoded, invalid, 1},
      {"slot count -32768 in 16 bits", group_of(empty_slots(0, 98303, 0)), encoded, invalid, 1},
      {"slot count 1 in 16 bits", group_of(empty_slots(0, 65536, 1)), sample::encode_art(empty_slots(0, 65536, 1)),
       identical, 0},
      {"slot count 3 in 16 bits", group_of(wrapping), sample::encode_art(wrapping), identical, 0},
      {"32767 slots", group_of(widest), sample::encode_art(widest), identical, 0},
      // The modified file's count is not checked on its own: its tiles are
      // not the copy's.
      {"modified with no slots", group_of(art), sample::encode_art(empty_slots(0, -1, 0)), too_different, 1},
      {"modified with 32768 slots", group_of(art), sample::encode_art(empty_slots(0, 32767, 0)), too_different, 1},
      {"modified with the copy's count in 16 bits only", group_of(art), sample::encode_art(empty_slots(0, 65539, 4)),
       too_different, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh directory for each row, so no patch from an earlier run is there to be found.
    TempDir dir;
    sample::write_file(dir / "DUKE3D.GRP", row.group);
    sample::write_file(dir / "TILES012.ART", row.modified);
    RunResult r = run_tool(dir, {"12", "/make"});
    // Fatal, since the lines below index into the output. With three lines the last one is also
    // distinct from the search message.
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1], "Searching group file...");
    EXPECT_EQ(r.lines.back(), row.last_line);
    EXPECT_EQ(r.status, row.status);
  }
}

// A modified file of another tile range is compared no further, whatever its
// own slot count.
TEST(GroupLookup, AModifiedFileOfAnotherRangeIsTooDifferent) {
  const Art art = small_art();
  // Counts of 0 and 40001, and then four slots like the copy's but at tiles 5 to 8, so an equal
  // count alone must not pass. The temporary list lives as long as the loop, which keeps the
  // reference valid.
  for (const Art& modified : {empty_slots(0, -1, 0), empty_slots(0, 40000, 0), empty_slots(5, 8, 4)}) {
    SCOPED_TRACE(::testing::Message() << modified.first_tile << ".." << modified.last_tile);
    TempDir dir;
    sample::write_file(dir / "DUKE3D.GRP", group_of(art));
    sample::write_file(dir / "TILES012.ART", sample::encode_art(modified));
    sample::write_file(dir / "tiles012.dff", {'o', 'l', 'd'});
    RunResult r = run_tool(dir, {"12", "/make"});
    // The whole output is compared, so a refused run may not print a second error or a summary.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"TILEFIX v1.00", "Searching group file...", "Comparing TILES012.ART...",
                                                 "Unable to make diff: files are too different."}));
    EXPECT_EQ(r.status, 1);
    // A refused run must leave an existing patch as it was; the three files counted below are the
    // ones written above, so nothing else stays behind.
    EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(snapshot(dir.path()).size(), 3u);
  }
}

TEST(GroupLookup, NamesCompareIgnoringLetterCaseOnly) {
  // Copies up to 12 characters into a zeroed entry: a shorter name is padded with NULs, and one of
  // 12 characters has no NUL at all.
  auto matches = [](const char* entry12, const std::string& name) {
    uint8_t e[12] = {};
    for (size_t i = 0; i < 12 && entry12[i]; ++i) e[i] = static_cast<uint8_t>(entry12[i]);
    return group_name_matches(e, name);
  };
  EXPECT_TRUE(matches("TILES012.ART", "TILES012.ART"));
  EXPECT_TRUE(matches("tiles012.art", "TILES012.ART"));
  EXPECT_TRUE(matches("TILES-05.ART", "TILES-05.ART"));
  // The entry is the shorter one, so its NUL stands against the last T; agreeing on the first 11
  // characters is not enough.
  EXPECT_FALSE(matches("TILES012.AR", "TILES012.ART"));
  // A name of 13 characters is longer than an entry can hold.
  EXPECT_FALSE(matches("TILES012.ART", "TILES1000.ART"));
  EXPECT_FALSE(matches("TILES012_ART", "TILES012.ART"));
  // The other way round: the name ends while the entry still has a T.
  EXPECT_FALSE(matches("TILES012.ART", "TILES012.AR"));
}

TEST(GroupLookup, SlotCountsAndPixelCounts) {
  EXPECT_EQ(slot_count_of(0, 255), 256);
  EXPECT_EQ(slot_count_of(256, 511), 256);
  EXPECT_EQ(slot_count_of(5, 5), 1);
  EXPECT_EQ(slot_count_of(5, 4), 0);
  EXPECT_EQ(slot_count_of(0, 32766), 32767);
  EXPECT_EQ(slot_count_of(0, 32767), 0);
  EXPECT_EQ(slot_count_of(INT32_MIN, INT32_MAX), 0);  // 2^32 wraps to 0
  // The tables are counted with signed 16-bit numbers.
  EXPECT_EQ(slot_count_of(0, 65536), 1);
  EXPECT_EQ(slot_count_of(0, 65538), 3);
  // A negative first tile follows the same rule: 2 + 65536 + 1 = 65539, which is 3 in 16 bits.
  EXPECT_EQ(slot_count_of(-65536, 2), 3);
  EXPECT_EQ(slot_count_of(0, 65535), 0);   // 0 in 16 bits
  // 98303 - 65536 = 32767, the largest count that is still positive as a signed 16-bit number; one
  // tile more turns it negative.
  EXPECT_EQ(slot_count_of(0, 98302), 32767);
  EXPECT_EQ(slot_count_of(0, 98303), 0);   // -32768 in 16 bits
  EXPECT_EQ(slot_count_of(7, 2), 0);       // -4

  EXPECT_EQ(pixel_bytes(32, 32), 1024);
  EXPECT_EQ(pixel_bytes(0, 7), 0);
  EXPECT_EQ(pixel_bytes(-3, 4), 0);
  // The sign of the product decides, not the signs of the sizes, so two negative sizes do have
  // pixels.
  EXPECT_EQ(pixel_bytes(-3, -4), 12);
  // Stays below 2^31. Even -32768 times -32768 is 2^30, so the 32-bit product cannot overflow.
  EXPECT_EQ(pixel_bytes(32767, 32767), 1073676289);
}

}  // namespace
}  // namespace tilefix::testing
