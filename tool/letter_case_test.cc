// Names on a file system that tells letter case apart: existing files are
// found under their own spelling, and replaced files keep it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tilefix::testing
