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
#include "testing/temp_dir.h"

namespace tool_anomaly {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;

using Snapshot = std::map<std::string, Bytes>;

Snapshot snapshot(const TempDir& dir) {
  Snapshot s;
  for (const std::string& name : list_dir(dir.path())) s[name] = sample::read_file(dir / name);
  return s;
}

struct Case {
  std::string name;
  std::string sw;
  Snapshot files;
  std::string target;
  Bytes expected;
  std::string progress;  // the line before the error
};

std::vector<Case> cases() {
  sample::ArtOptions options;
  options.slots = 64;
  options.max_side = 200;
  const Art copy = sample::generate_art(41, options);
  Art modified = sample::modify(copy, sample::Change::kSizes, 16, 1);
  modified = sample::modify(modified, sample::Change::kPixels, 16, 2);
  const Bytes group = sample::typical_group("TILES012.ART", sample::encode_art(copy), 7);
  const Bytes art = sample::encode_art(modified);
  const Bytes patch = sample::expected_patch(copy, modified, 12);
  const Bytes rebuilt = sample::encode_art(sample::expected_rebuild(copy, modified));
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
      for (const auto& [name, bytes] : c.files) sample::write_file(dir / name, bytes);
      Child child = start(TILEFIX_PATH, {"12", c.sw}, {.cwd = dir.path(), .file_size_limit = limit});
      const Ended r = wait_for(child);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.err, "");
      Snapshot expected = c.files;
      if (limit >= size) {
        EXPECT_EQ(r.status, 0) << r.out;
        expected[c.target] = c.expected;
      } else {
        ++stopped;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "TILEFIX v1.00\nSearching group file...\n" + c.progress + "\nError: couldn't write " +
                             (c.sw == "/make" ? "tiles012.dff" : "TILES012.ART") + "\n");
      }
      EXPECT_TRUE(snapshot(dir) == expected) << "files now: " << ::testing::PrintToString(list_dir(dir.path()));
    }
  }
  ::testing::Test::RecordProperty("outputs_stopped", stopped);
}

}  // namespace
}  // namespace tool_anomaly
