// Inputs cut short at every byte offset: one "Error: " line naming the file,
// status 1, and the directory exactly as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;

Art copy_art() {
  sample::ArtOptions options;
  options.slots = 24;
  options.max_side = 9;
  return sample::generate_art(11, options);
}

Art modified_art(const Art& copy) {
  Art m = sample::modify(copy, sample::Change::kSizes, 3, 12);
  return sample::modify(m, sample::Change::kPixels, 3, 13);
}

size_t pixel_end(const Art& art) {
  // A 16-byte header, 8 bytes of tables per slot (two 16-bit sizes and a 32-bit attribute word),
  // then the pixels; trailing bytes are left out. For small_art this is 16 + 32 + 8 = 56.
  size_t n = 16 + 8 * art.tiles.size();
  for (const auto& t : art.tiles) n += t.pixels.size();
  return n;
}

// Runs with `input` cut at each offset in `cuts` (below `complete`, from
// where the run succeeds) and checks that each fails cleanly.
void expect_clean_failures(TempDir& dir, const std::string& input, const Bytes& whole, const std::vector<size_t>& cuts,
                           const std::vector<std::string>& args, const std::string& expected_error_for_cut_at_or_after,
                           size_t error_from) {
  for (size_t cut : cuts) {
    SCOPED_TRACE(::testing::Message() << input << " cut at " << cut);
    sample::write_file(dir / input, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    // Taken after the cut input is written, so the comparison at the end shows only what the run
    // changed, a leftover temporary included.
    Files before = snapshot(dir.path());
    RunResult r = run_tool(dir, args);
    ASSERT_EQ(r.status, 1);
    // The back() calls below need at least one line. A failed ASSERT leaves this helper only; the
    // calling test goes on.
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }), 1);
    // Cuts below error_from must still fail with one error line, but its text is not compared,
    // since a cut signature is reported differently from a truncation.
    if (cut >= error_from) {
      EXPECT_EQ(r.lines.back(), expected_error_for_cut_at_or_after);
    }
    // Together with the count of one above, this makes the error the last line printed.
    EXPECT_EQ(r.lines.back().rfind("Error: ", 0), 0u) << r.lines.back();
    ASSERT_EQ(snapshot(dir.path()), before);
  }
}

// The range is half open: `to` itself, usually the first length that succeeds, is not included.
std::vector<size_t> every_offset(size_t from, size_t to) {
  std::vector<size_t> v;
  for (size_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

const Bytes kOldPatch = {'o', 'l', 'd'};
const Bytes kOldArt = {'o', 'l', 'd', ' ', 'a', 'r', 't'};

TEST(Truncation, GroupFileCutAnywhereBeforeTheCopysLastPixel) {
  Art copy = copy_art();
  Art modified = modified_art(copy);
  Bytes art = sample::encode_art(copy);
  Bytes group = sample::encode_group({{"A.DAT", Bytes(100, 1)}, {"TILES012.ART", art}, {"B.DAT", Bytes(50, 2)}});
  // The header, three 16-byte directory entries and A.DAT's 100 bytes put the copy at 164. B.DAT
  // lies beyond `complete`, so a run can do without it.
  size_t art_start = 16 + 16 * 3 + 100;
  size_t complete = art_start + pixel_end(copy);

  for (const char* action : {"/make", "/apply"}) {
    TempDir dir;
    // Each action gets its real input, and an old file where its output goes: /make reads the ART
    // file and writes the patch, /apply the reverse. A failed run must leave the old file as it
    // was.
    sample::write_file(dir / "TILES012.ART", action == std::string("/make") ? sample::encode_art(modified) : kOldArt);
    sample::write_file(dir / "tiles012.dff", action == std::string("/make") ? kOldPatch : sample::expected_patch(copy, modified, 12));
    // Below 12 bytes the signature cannot match: "Error: Invalid GRP file.".
    expect_clean_failures(dir, "DUKE3D.GRP", group, every_offset(0, complete), {"12", action},
                          "Error: DUKE3D.GRP is truncated.", 12);
    sample::write_file(dir / "DUKE3D.GRP", Bytes(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(complete)));
    EXPECT_EQ(run_tool(dir, {"12", action}).status, 0) << "trailing bytes are not needed";
  }
}

// The group file's copy as its last entry: passing over the pixels of a
// changed last slot lands exactly on the group file's end, which is no
// truncation, for /make and /apply alike.
TEST(Truncation, ChangedLastSlotOfTheGroupFilesLastEntryEndsExactlyAtItsEnd) {
  Art copy = small_art();
  Art modified = copy;
  // The last slot is 1x1, so its only pixel goes from 8 to 9 and its size stays. The other three
  // slots are equal, hence the counts 1 and 3 below.
  modified.tiles.back().pixels = {9};
  Bytes group = sample::encode_group({{"A.DAT", Bytes(100, 1)}, {"TILES012.ART", sample::encode_art(copy)}});
  ASSERT_EQ(group.size(), 16 + 16 * 2 + 100 + pixel_end(copy));  // nothing after the copy

  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group);
  sample::write_file(dir / "TILES012.ART", sample::encode_art(modified));
  RunResult made = run_tool(dir, {"12", "/make"});
  ASSERT_EQ(made.status, 0) << made.lines.back();
  EXPECT_EQ(made.lines.back(), "Complete. There were 1 changed slots, and 3 slots the same.");
  EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), sample::expected_patch(copy, modified, 12));

  ::unlink((dir / "TILES012.ART").c_str());
  // The modified ART file has been removed, so its contents can only come back from the patch and
  // the group file.
  RunResult applied = run_tool(dir, {"12", "/apply"});
  ASSERT_EQ(applied.status, 0) << applied.lines.back();
  EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), sample::encode_art(modified));
}

TEST(Truncation, ModifiedArtFileCutAnywhereBeforeItsLastPixel) {
  Art copy = copy_art();
  Art modified = modified_art(copy);
  modified.trailing = {7, 7, 7};
  Bytes whole = sample::encode_art(modified);
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_of(copy));
  sample::write_file(dir / "tiles012.dff", kOldPatch);
  // With error_from 0, even an ART file cut to nothing must be reported as truncated.
  expect_clean_failures(dir, "TILES012.ART", whole, every_offset(0, pixel_end(modified)), {"12", "/make"},
                        "Error: TILES012.ART is truncated.", 0);
  sample::write_file(dir / "TILES012.ART", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pixel_end(modified))));
  EXPECT_EQ(run_tool(dir, {"12", "/make"}).status, 0);
}

TEST(Truncation, LargeSlotsCutAroundStreamBlocks) {
  Art copy;
  copy.first_tile = 0;
  copy.last_tile = 2;
  copy.tiles = {{300, 300, 1, Bytes(90000, 3)}, {2, 2, 2, {1, 2, 3, 4}}, {256, 512, 3, Bytes(131072, 4)}};
  Art modified = copy;
  // The changes sit on slot 0's last pixel and at pixel 70000 of slot 2, so they are found only by
  // comparing beyond the first 64 KiB of each slot.
  modified.tiles[0].pixels.back() = 5;
  modified.tiles[2].pixels[70000] = 6;
  Bytes art = sample::encode_art(copy);
  Bytes group = group_of(copy);
  Bytes mod = sample::encode_art(modified);
  std::vector<size_t> cuts;
  // The 16-byte header and 24 bytes of tables end at 40. A step of 4099 makes the cuts fall at
  // shifting places within power-of-two blocks, without a run for each of the 221116 offsets.
  for (size_t c = 40; c < mod.size(); c += 4099) cuts.push_back(c);
  for (size_t c : {65535u, 65536u, 65537u, 90063u, 90064u, 131072u, 131073u}) cuts.push_back(c);
  cuts.push_back(mod.size() - 1);

  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group);
  sample::write_file(dir / "tiles012.dff", kOldPatch);
  expect_clean_failures(dir, "TILES012.ART", mod, cuts, {"12", "/make"}, "Error: TILES012.ART is truncated.", 0);
  sample::write_file(dir / "TILES012.ART", mod);
  // The same cuts fit the group file: it is 32 bytes longer than mod, so each still loses pixels.
  expect_clean_failures(dir, "DUKE3D.GRP", group, cuts, {"12", "/make"}, "Error: DUKE3D.GRP is truncated.", 16);

  ::unlink((dir / "TILES012.ART").c_str());
  sample::write_file(dir / "DUKE3D.GRP", group);
  Bytes patch = sample::expected_patch(copy, modified, 12);
  // Slot 0's record starts at 26, its pixels fill 35 to 90034, slot 1 is the single byte 90035,
  // and slot 2 starts at 90036. So 35 keeps no pixel, 90034 loses the last one, and 90037 keeps
  // just slot 2's token. A cut at 90035 or 90036 would fall between records.
  std::vector<size_t> patch_cuts = {27, 30, 35, 36, 65535, 65536, 90034, 90037};  // none between records
  for (size_t c = 40; c < patch.size(); c += 5003) patch_cuts.push_back(c);
  patch_cuts.push_back(patch.size() - 1);
  expect_clean_failures(dir, "tiles012.dff", patch, patch_cuts, {"12", "/apply"}, "Error: tiles012.dff is truncated.",
                        22);
}

// Where each record of a patch begins, and where the patch ends.
std::vector<size_t> record_starts(const Bytes& patch, size_t slots) {
  std::vector<size_t> starts;
  // Records follow a 26-byte header. A zero byte is a whole record; any other token begins 9 bytes
  // that hold the sizes, followed by the pixels, so a changed 3x1 slot takes 12.
  size_t at = 26;
  for (size_t i = 0; i < slots; ++i) {
    starts.push_back(at);
    if (patch[at] == 0) {
      at += 1;
      continue;
    }
    // The cast restores the sign: 0xFFFF becomes -1, and with a positive height the product is
    // negative and counts as no pixels.
    int w = static_cast<int16_t>(patch[at + 1] | patch[at + 2] << 8);
    int h = static_cast<int16_t>(patch[at + 3] | patch[at + 4] << 8);
    at += 9 + static_cast<size_t>(std::max(0, w * h));
  }
  starts.push_back(at);
  return starts;
}

TEST(Truncation, PatchCutInsideTheHeaderOrARecord) {
  Art copy = copy_art();
  Art modified = modified_art(copy);
  Bytes patch = sample::expected_patch(copy, modified, 12);
  std::vector<size_t> starts = record_starts(patch, copy.tiles.size());
  // Confirms that the walk ends at the patch's real length before its offsets are used to sort the
  // cuts.
  ASSERT_EQ(starts.back(), patch.size());

  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", group_of(copy));
  sample::write_file(dir / "TILES012.ART", kOldArt);
  // The header is checked field by field, so the error depends on the first field the cut leaves
  // incomplete: at 17 the first 16 bytes pass and the next two do not.
  struct HeaderCut {
    size_t from, to;
    const char* error;
  } header_cuts[] = {
      {0, 16, "Error: not an art diff file."},
      {16, 18, "Error: unkown format of patch file."},
      {18, 20, "Error: conflicting filenames. (supplied on cmdline: TILES012.ART)"},
      {20, 22, "Error: different source ART in GRP from compile."},
      {22, 26, "Error: tiles012.dff is truncated."},
  };
  for (const HeaderCut& h : header_cuts) {
    expect_clean_failures(dir, "tiles012.dff", patch, every_offset(h.from, h.to), {"12", "/apply"}, h.error, 0);
  }

  std::vector<size_t> inside;
  for (size_t cut = 26; cut < patch.size(); ++cut) {
    // A cut at a record's start is left out here because it gives a warning, not an error; the
    // loop at the end covers it.
    if (std::find(starts.begin(), starts.end(), cut) == starts.end()) inside.push_back(cut);
  }
  ASSERT_FALSE(inside.empty());
  expect_clean_failures(dir, "tiles012.dff", patch, inside, {"12", "/apply"}, "Error: tiles012.dff is truncated.", 0);

  // Cut between records: the missing token is the invalid-token warning.
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "cut before slot " << k);
    // Keeps records 0 to k - 1 whole and nothing of slot k.
    sample::write_file(dir / "tiles012.dff", Bytes(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(starts[k])));
    RunResult r = run_tool(dir, {"12", "/apply"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.lines.back(), "Complete.");
    Art rebuilt = sample::decode_art(sample::read_file(dir / "TILES012.ART"));
    ASSERT_EQ(rebuilt.tiles.size(), copy.tiles.size());
    // A slot without a record comes out empty. The last slot's record is missing for every k,
    // while slot k - 1, the last one kept, must have its modified pixels.
    EXPECT_EQ(rebuilt.tiles[copy.tiles.size() - 1].width, 0);
    if (k > 0) {
      EXPECT_EQ(rebuilt.tiles[k - 1].pixels, modified.tiles[k - 1].pixels);
    }
  }
}

}  // namespace
}  // namespace tilefix::testing
