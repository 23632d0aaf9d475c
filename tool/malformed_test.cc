// Group files, ART files and patch files that lie about themselves: counts
// past the end of the file, sizes of no or negative pixels, versions that
// match only in part, trailing bytes.  Each run gives its one line and status,
// a failed run changes nothing, and every ART file the tool leaves behind is
// valid: its tables' pixel counts add up exactly to the bytes after them.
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

Bytes with16(Bytes b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
  return b;
}

Bytes with32(Bytes b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr uint32_t kResizedAttribute = 0x5A5A5A5A;

// small_art() with slot 0 resized; `pixels` must fit the sizes.
Art resized(int16_t width, int16_t height, Bytes pixels) {
  Art a = small_art();
  a.tiles[0] = Tile{width, height, kResizedAttribute, std::move(pixels)};
  return a;
}

Bytes same_patch(const Art& copy) { return sample::expected_patch(copy, copy, 12); }

// A patch whose slot 0 is a changed record of the given sizes and pixel bytes.
Bytes patch_with_record(int16_t width, int16_t height, const Bytes& pixels) {
  Bytes b = sample::expected_patch(small_art(), small_art(), 12);
  Bytes record = {1};
  append16(record, width);
  append16(record, height);
  append32(record, kResizedAttribute);
  record.insert(record.end(), pixels.begin(), pixels.end());
  b.erase(b.begin() + 26);  // slot 0's token 0
  b.insert(b.begin() + 26, record.begin(), record.end());
  return b;
}

const Bytes kOld = {'o', 'l', 'd'};
const std::string kSearching = "Searching group file...";
const std::string kComplete = "Complete.";
const std::string kGroupTruncated = "Error: DUKE3D.GRP is truncated.";

struct Row {
  const char* name;
  std::vector<std::string> args;
  Files files;
  std::string last_line;
  int status;
  // The output a finished run leaves, when it is known byte for byte.
  std::string output = "";
  Bytes output_bytes = {};
};

std::vector<Row> rows() {
  const Art art = small_art();
  const Bytes art_bytes = sample::encode_art(art);
  const Bytes group = group_of(art);
  const Bytes patch = same_patch(art);
  // The copy stands behind one entry of 100 bytes.
  const Bytes second = sample::encode_group({{"A.DAT", Bytes(100, 'a')}, {"TILES012.ART", art_bytes}});
  const size_t a_size = 16 + 12;  // A.DAT's size field

  // Sizes whose product is negative have no pixels; two negative sizes have.
  Art negative = small_art();
  negative.tiles[0] = {-2, 2, 0x10, {}};
  negative.tiles[2] = {-3, -4, 0x30, Bytes(12, 0xC3)};

  Art wrapping = small_art();
  wrapping.tiles.resize(3);
  wrapping.last_tile = 65538;

  Art lying_copy = small_art();
  lying_copy.last_tile = 30000;  // tables far longer than the file

  const Art huge = resized(32767, 32767, Bytes(5, 1));  // a 1 GiB tile of 5 bytes

  Art version_hi = art;
  version_hi.version = 0x00010001;
  Art many_slots = art;
  many_slots.last_tile = 40000;

  auto make = [&](Files extra) {
    extra.emplace("DUKE3D.GRP", group);
    extra.emplace("tiles012.dff", kOld);
    return extra;
  };
  auto apply = [&](Bytes patch_bytes, Bytes group_bytes) {
    return Files{{"DUKE3D.GRP", group_bytes}, {"tiles012.dff", patch_bytes}, {"TILES012.ART", kOld}};
  };
  const std::vector<std::string> a12 = {"12", "/apply"};
  const std::vector<std::string> m12 = {"12", "/make"};

  return {
      // --- the group file
      {"entry count past the directory, copy first", a12, apply(patch, with32(group, 12, 1000)), kGroupTruncated, 1},
      {"entry count past the end, name not found", a12,
       apply(patch, with32(sample::encode_group({{"A.DAT", Bytes(40, 'a')}}), 12, 1000)), kGroupTruncated, 1},
      {"entry size negative, copy beyond 4 GiB", a12, apply(patch, with32(second, a_size, static_cast<uint32_t>(-100))),
       kGroupTruncated, 1},
      {"entry size pointing back into the directory", a12,
       apply(patch, with32(second, a_size, static_cast<uint32_t>(-32))), "Error: invalid art file.", 1},
      {"twelve characters are not the 13-character name", {"1000", "/apply"},
       {{"DUKE3D.GRP", sample::encode_group({{"TILES1000.AR", art_bytes}})}},
       "Error: TILES1000.ART not found in group file.", 1},
      {"copy's tables past the end of the file", a12, apply(patch, group_of(lying_copy)), kGroupTruncated, 1},
      {"copy's pixels past the end of the file", a12, apply(same_patch(huge), group_of(huge)), kGroupTruncated, 1},
      {"copy of tiles 0 to 65538, 3 slots in 16 bits", a12, apply(same_patch(wrapping), group_of(wrapping)), kComplete,
       0, "TILES012.ART", sample::encode_art(wrapping)},
      {"copy with negative sizes", a12, apply(same_patch(negative), group_of(negative)), kComplete, 0, "TILES012.ART",
       sample::encode_art(sample::expected_rebuild(negative, negative))},

      // --- the modified ART file
      {"modified version with high bits", m12, make({{"TILES012.ART", sample::encode_art(version_hi)}}),
       "Error: invalid input ART file", 1},
      // Its tiles are not the copy's, whatever its count.
      {"modified slot count above 32767", m12, make({{"TILES012.ART", sample::encode_art(many_slots)}}),
       "Unable to make diff: files are too different.", 1},
      {"modified pixels past the end of the file", m12, make({{"TILES012.ART", sample::encode_art(huge)}}),
       "Error: TILES012.ART is truncated.", 1},
      {"modified sizes negative", m12, make({{"TILES012.ART", sample::encode_art(negative)}}),
       "Complete. There were 2 changed slots, and 2 slots the same.", 0, "tiles012.dff",
       sample::expected_patch(art, negative, 12)},

      // --- the patch file
      {"format version 2 in its low byte only", a12, apply(with16(patch, 16, 0x0102), group),
       "Error: unkown format of patch file.", 1},
      {"slot count 0", a12, apply(with16(patch, 20, 0), group), "Error: different source ART in GRP from compile.", 1},
      {"slot count negative", a12, apply(with16(patch, 20, 0xFFFC), group),
       "Error: different source ART in GRP from compile.", 1},
      {"record's pixels past the end of the file", a12, apply(patch_with_record(32767, 32767, Bytes(5, 9)), group),
       "Error: tiles012.dff is truncated.", 1},
      {"records of negative sizes", a12, apply(sample::expected_patch(art, negative, 12), group), kComplete, 0,
       "TILES012.ART", sample::encode_art(sample::expected_rebuild(art, negative))},
      {"record of zero width", a12, apply(patch_with_record(0, 300, {}), group), kComplete, 0, "TILES012.ART",
       sample::encode_art(sample::expected_rebuild(art, resized(0, 300, {})))},
      {"trailing bytes after the last record", a12, apply(concat(patch, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), group),
       kComplete, 0, "TILES012.ART", sample::encode_art(sample::expected_rebuild(art, art))},
  };
}

// Valid: a well-formed header and tables, and exactly the pixel bytes they
// count after them.
::testing::AssertionResult is_valid_art(const Bytes& bytes) {
  try {
    Art a = sample::decode_art(bytes);
    if (!a.trailing.empty()) return ::testing::AssertionFailure() << a.trailing.size() << " bytes after the pixels";
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << e.what();
  }
  return ::testing::AssertionSuccess();
}

TEST(Malformed, EachGivesItsLineAndLeavesNoInvalidArtFile) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const auto& [name, bytes] : row.files) sample::write_file(dir / name, bytes);
    RunResult r = run_tool(dir, row.args);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1], kSearching);
    EXPECT_EQ(r.lines.back(), row.last_line);
    EXPECT_EQ(r.status, row.status);
    Files after = snapshot(dir.path());
    if (row.status == 1) {
      EXPECT_EQ(after, row.files);
    } else {
      Files expected = row.files;
      expected[row.output] = row.output_bytes;
      EXPECT_EQ(after, expected);
    }
    if (row.status != 1 && row.output == "TILES012.ART") {
      EXPECT_TRUE(is_valid_art(after["TILES012.ART"]));
    }
  }
}

}  // namespace
}  // namespace tilefix::testing
