// Names on a file system that tells letter case apart: existing files are
// found under their own spelling, and replaced files keep it.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/forwarding_file_system.h"
#include "platform/posix_file_system.h"
#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;
using platform::ForwardingFileSystem;

using sample::Art;
using sample::Bytes;

// The one changed pixel leaves the slot's sizes and attribute word as they were, so the two files
// differ in pixel bytes alone. Slot 2 must hold at least one pixel.
Art changed(const Art& a) {
  Art m = a;
  m.tiles[2].pixels[0] = 42;
  return m;
}

// The names come in the order snapshot() gives them. The lists they are compared with are in byte
// order, upper case first: T (0x54) before d (0x64).
std::vector<std::string> names(const TempDir& dir) {
  std::vector<std::string> v;
  for (const auto& [name, bytes] : snapshot(dir.path())) v.push_back(name);
  return v;
}

TEST(LetterCase, GroupFileInEitherCaseAndTheExactNameFirst) {
  const Art copy = small_art();
  Bytes bad = group_of(copy);
  // A spoiled first byte makes this group a decoy: the test counts on a run that opens it not
  // reaching the success line.
  bad[0] = 'x';
  struct Row {
    // The good group stands first and the decoy second. In the fourth row byte order alone would
    // pick DUKE3D.GRP, so success shows that the exact name is tried before it. In the fifth, U
    // (0x55) sorts before u (0x75), so DUKE3D.GRP must win over Duke3d.grp.
    std::vector<std::pair<std::string, Bytes>> groups;
  } rows[] = {
      {{{"DUKE3D.GRP", group_of(copy)}}},
      {{{"duke3d.grp", group_of(copy)}}},
      {{{"Duke3D.Grp", group_of(copy)}}},
      {{{"duke3d.grp", group_of(copy)}, {"DUKE3D.GRP", bad}}},  // the spelling the tool uses wins
      {{{"DUKE3D.GRP", group_of(copy)}, {"Duke3d.grp", bad}}},  // else the first in byte order
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.groups.front().first);
    TempDir dir;
    for (const auto& [name, bytes] : row.groups) sample::write_file(dir / name, bytes);
    sample::write_file(dir / "tiles012.art", sample::encode_art(copy));
    RunResult r = run_tool(dir, {"12", "/make"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines.back(), "Complete. The files were identical.");
  }
}

TEST(LetterCase, LowerCaseFilesAreReadAndReplacedUnderTheirNames) {
  const Art copy = small_art();
  const Art modified = changed(copy);
  TempDir dir;
  sample::write_file(dir / "duke3d.grp", sample::encode_group({{"tiles012.art", sample::encode_art(copy)}}));
  sample::write_file(dir / "tiles012.art", sample::encode_art(modified));
  // The tool's own name for the patch is tiles012.dff, so /make meets an existing variant here and
  // has to replace that one.
  sample::write_file(dir / "TILES012.DFF", {'o', 'l', 'd'});

  ASSERT_EQ(run_tool(dir, {"12", "/make"}).status, 0);
  // Three names also mean that no second patch in lower case and no temporary was left.
  EXPECT_EQ(names(dir), (std::vector<std::string>{"TILES012.DFF", "duke3d.grp", "tiles012.art"}));
  EXPECT_EQ(sample::read_file(dir / "TILES012.DFF"), sample::expected_patch(copy, modified, 12));

  // With the modified file gone, the right bytes at the end can come only from the group's copy
  // and the patch just made.
  sample::write_file(dir / "tiles012.art", {'o', 'l', 'd'});
  RunResult r = run_tool(dir, {"12", "/apply"});
  ASSERT_EQ(r.status, 0);
  // The line shows the tool's spelling, although the file replaced is tiles012.art.
  EXPECT_EQ(r.lines[2], "Creating patched TILES012.ART...");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"TILES012.DFF", "duke3d.grp", "tiles012.art"}));
  EXPECT_EQ(sample::read_file(dir / "tiles012.art"), sample::encode_art(sample::expected_rebuild(copy, modified)));
}

// A directory that can be searched but not listed: a name is found only as
// spelled, and whether a case variant exists cannot be told.
class Unlistable : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Just the listing fails; the other calls keep the base class's behaviour, so a file can still
  // be opened by its exact name.
  platform::Status list(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    return platform::Status::failure(platform::Op::kList, platform::Code::kAccessDenied, dir, EACCES);
  }
};

TEST(LetterCase, UnlistableDirectoryGetsNoOutputBesideACaseVariant) {
  const Art copy = small_art();
  const Art modified = changed(copy);
  const Bytes old = {'o', 'l', 'd'};
  const Bytes patch = sample::expected_patch(copy, modified, 12);
  const Bytes rebuilt = sample::encode_art(sample::expected_rebuild(copy, modified));
  struct Row {
    const char* name;
    const char* sw;
    Files files;
    std::string last_line;
    // Left empty, it marks a run that must fail with status 1.
    std::string output = "";  // the entry a finished run replaces
    Bytes output_bytes = {};
  } rows[] = {
      {"apply over a lower-case file", "/apply",
       {{"duke3d.grp", group_of(copy)}, {"tiles012.dff", patch}, {"tiles012.art", old}},
       "Error: couldn't create TILES012.ART"},
      {"make over an upper-case patch", "/make",
       {{"duke3d.grp", group_of(copy)}, {"TILES012.ART", sample::encode_art(modified)}, {"TILES012.DFF", old}},
       "Error: couldn't create tiles012.dff"},
      {"apply where nothing tells whether a variant exists", "/apply",
       {{"duke3d.grp", group_of(copy)}, {"tiles012.dff", patch}}, "Error: couldn't create TILES012.ART"},
      // Inputs and an output spelled as the tool spells them need no listing.
      {"apply over the tool's own spelling", "/apply",
       {{"duke3d.grp", group_of(copy)}, {"tiles012.dff", patch}, {"TILES012.ART", old}}, "Complete.", "TILES012.ART",
       rebuilt},
      {"input under another spelling", "/apply", {{"DUKE3D.GRP", group_of(copy)}, {"tiles012.dff", patch}},
       "Error: couldn't find DUKE3D.GRP."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const auto& [name, bytes] : row.files) sample::write_file(dir / name, bytes);
    // The rows' files are written and checked directly in the directory, so the failing listing
    // affects the tool's run alone.
    platform::PosixFileSystem posix(dir.path());
    Unlistable files(posix);
    RunResult r = run_tool(files, {"12", row.sw});
    EXPECT_EQ(r.lines.back(), row.last_line);
    // A failed run must leave exactly the files it started with, with no new output or temporary;
    // a finished one differs in a single entry.
    Files expected = row.files;
    if (row.output.empty()) {
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_EQ(r.status, 0);
      expected[row.output] = row.output_bytes;
    }
    EXPECT_EQ(snapshot(dir.path()), expected);
  }
}

}  // namespace
}  // namespace tilefix::testing
