// The built TILEFIX under file-size limits that stop its output at every kind
// of place: before the first byte, inside the header, at and around the
// stream's block boundaries, one byte short of the end.  A stopped run prints
// one error line naming its output, ends with status 1 and leaves the
// directory as it was; a limit the output fits in changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"

namespace tool_anomaly {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;

struct Case {
  std::string name;
  std::string sw;
  Files files;
  std::string target;
  Bytes expected;
  std::string progress;  // the line before the error
};

std::vector<Case> cases() {
  GameRecipe recipe;
  recipe.seed = 41;
  recipe.options.slots = 64;
  recipe.options.max_side = 200;
  recipe.changes = {{sample::Change::kSizes, 16, 1}, {sample::Change::kPixels, 16, 2}};
  recipe.group_seed = 7;
  const SampleGame g = make_game(recipe);
  const Bytes& group = g.group;
  const Bytes& art = g.modified_art;
  const Bytes& patch = g.patch;
  const Bytes& rebuilt = g.rebuilt;
  const Bytes older(5000, 'o');
  const std::string comparing = "Comparing TILES012.ART...";
  const std::string creating = "Creating patched TILES012.ART...";
  return {
      {"make", "/make", {{"DUKE3D.GRP", group}, {"TILES012.ART", art}}, "tiles012.dff", patch, comparing},
      {"make over an older patch", "/make", {{"DUKE3D.GRP", group}, {"TILES012.ART", art}, {"tiles012.dff", older}},
       "tiles012.dff", patch, comparing},
      {"apply", "/apply", {{"DUKE3D.GRP", group}, {"tiles012.dff", patch}}, "TILES012.ART", rebuilt, creating},
      {"apply over an older rebuild", "/apply",
       {{"DUKE3D.GRP", group}, {"tiles012.dff", patch}, {"TILES012.ART", older}}, "TILES012.ART", rebuilt, creating},
  };
}

TEST(DiskFull, OutputStoppedAnywhereLeavesTheDirectoryAsItWas) {
  int stopped = 0;
  for (const Case& c : cases()) {
    const long size = static_cast<long>(c.expected.size());
    ASSERT_GT(size, 3 * 65536) << "the output must span several blocks";
    const long block = 65536;  // how the tool's writes reach the file
    for (long limit : {0L, 1L, 15L, 16L, 17L, 26L, block - 1, block, block + 1, 2 * block + 1, size / 2, size - 1, size,
                       size + 1}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", limit " << limit << " of " << size);
      TempDir dir;
      write_files(dir.path(), c.files);
      Child child = start(TILEFIX_PATH, {"12", c.sw}, {.cwd = dir.path(), .file_size_limit = limit});
      const Ended r = wait_for(child);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.err, "");
      Files expected = c.files;
      if (limit >= size) {
        EXPECT_EQ(r.status, 0) << r.out;
        expected[c.target] = c.expected;
      } else {
        ++stopped;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "TILEFIX v1.00\nSearching group file...\n" + c.progress + "\nError: couldn't write " +
                             (c.sw == "/make" ? "tiles012.dff" : "TILES012.ART") + "\n");
      }
      EXPECT_TRUE(snapshot(dir.path()) == expected) << "files now: " << ::testing::PrintToString(list_dir(dir.path()));
    }
  }
  ::testing::Test::RecordProperty("outputs_stopped", stopped);
}

}  // namespace
}  // namespace tool_anomaly
