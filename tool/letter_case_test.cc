// Names on a file system that tells letter case apart: existing files are
// found under their own spelling, and replaced files keep it.
#include <gtest/gtest.h>

#include <cerrno>

#include "tool/tool_test_support.h"

namespace tilefix::testing {
namespace {

using sample::Art;
using sample::Bytes;

Art changed(const Art& a) {
  Art m = a;
  m.tiles[2].pixels[0] = 42;
  return m;
}

std::vector<std::string> names(const TempDir& dir) {
  std::vector<std::string> v;
  for (const auto& [name, bytes] : snapshot(dir)) v.push_back(name);
  return v;
}

TEST(LetterCase, GroupFileInEitherCaseAndTheExactNameFirst) {
  const Art copy = small_art();
  Bytes bad = group_of(copy);
  bad[0] = 'x';
  struct Row {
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
    for (const auto& [name, bytes] : row.groups) dir.write(name, bytes);
    dir.write("tiles012.art", sample::encode_art(copy));
    RunResult r = run_tool(dir, {"12", "/make"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines.back(), "Complete. The files were identical.");
  }
}

TEST(LetterCase, LowerCaseFilesAreReadAndReplacedUnderTheirNames) {
  const Art copy = small_art();
  const Art modified = changed(copy);
  TempDir dir;
  dir.write("duke3d.grp", sample::encode_group({{"tiles012.art", sample::encode_art(copy)}}));
  dir.write("tiles012.art", sample::encode_art(modified));
  dir.write("TILES012.DFF", {'o', 'l', 'd'});

  ASSERT_EQ(run_tool(dir, {"12", "/make"}).status, 0);
  EXPECT_EQ(names(dir), (std::vector<std::string>{"TILES012.DFF", "duke3d.grp", "tiles012.art"}));
  EXPECT_EQ(dir.read("TILES012.DFF"), sample::expected_patch(copy, modified, 12));

  dir.write("tiles012.art", {'o', 'l', 'd'});
  RunResult r = run_tool(dir, {"12", "/apply"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.lines[2], "Creating patched TILES012.ART...");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"TILES012.DFF", "duke3d.grp", "tiles012.art"}));
  EXPECT_EQ(dir.read("tiles012.art"), sample::encode_art(sample::expected_rebuild(copy, modified)));
}

// A directory that can be searched but not listed: a name is found only as
// spelled, and whether a case variant exists cannot be told.
class Unlistable : public ForwardingFileOps {
 public:
  using ForwardingFileOps::ForwardingFileOps;
  platform::EntryLookup find_entry(const std::string& name) override {
    platform::EntryLookup found = inner_.find_entry(name);
    if (found.name == name) return found;
    return {std::nullopt, EACCES};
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
    Snapshot files;
    std::string last_line;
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
    for (const auto& [name, bytes] : row.files) dir.write(name, bytes);
    PosixFileOps posix(dir.path());
    Unlistable files(posix);
    RunResult r = run_tool(dir, {"12", row.sw}, &files);
    EXPECT_EQ(r.lines.back(), row.last_line);
    Snapshot expected = row.files;
    if (row.output.empty()) {
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_EQ(r.status, 0);
      expected[row.output] = row.output_bytes;
    }
    EXPECT_EQ(snapshot(dir), expected);
  }
}

}  // namespace
}  // namespace tilefix::testing
