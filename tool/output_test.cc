// Outputs that cannot be made or written, through a file system that fails
// on purpose: one "Error: " line, status 1, and no file changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "tool/faulty_file_ops.h"
#include "tool/tool_test_support.h"

namespace tilefix::testing {
namespace {

using sample::Art;
using sample::Bytes;

Art copy_art() {
  sample::ArtOptions options;
  options.slots = 64;
  options.max_side = 200;  // some tiles span several stream blocks
  return sample::generate_art(21, options);
}

struct Game {
  Art copy = copy_art();
  Art modified = sample::modify(sample::modify(copy, sample::Change::kSizes, 4, 1), sample::Change::kPixels, 4, 2);
  Bytes group = sample::typical_group("TILES012.ART", sample::encode_art(copy), 4);
  Bytes patch = sample::expected_patch(copy, modified, 12);
  Bytes rebuilt = sample::encode_art(sample::expected_rebuild(copy, modified));
};

const Bytes kOld = {'o', 'l', 'd'};

int error_lines(const RunResult& r) {
  return static_cast<int>(
      std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }));
}

TEST(Output, MessagesOfAnOutputThatCannotBeMadeOrWritten) {
  Game g;
  struct Row {
    const char* sw;
    Op op;
    int nth;
    int error;
    const char* line;
  } rows[] = {
      {"/make", Op::kCreateNew, 1, EACCES, "Error: couldn't create tiles012.dff"},
      {"/make", Op::kOpenUpdate, 1, EACCES, "Error: couldn't create tiles012.dff"},  // the old patch is read-only
      {"/make", Op::kWrite, 1, ENOSPC, "Error: couldn't write tiles012.dff"},
      {"/make", Op::kWrite, 2, 0, "Error: couldn't write tiles012.dff"},  // a write of no bytes at all
      {"/make", Op::kRename, 1, EXDEV, "Error: couldn't create tiles012.dff"},
      {"/apply", Op::kCreateNew, 1, EROFS, "Error: couldn't create TILES012.ART"},
      {"/apply", Op::kWrite, 3, ENOSPC, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kOpenUpdate, 2, EACCES, "Error: couldn't write TILES012.ART"},  // the temporary, for the tables
      // The first writable handle closed is the check that the old file may be replaced.
      {"/make", Op::kCloseOutput, 2, EIO, "Error: couldn't write tiles012.dff"},
      {"/apply", Op::kCloseOutput, 2, EIO, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kCloseOutput, 3, ENOSPC, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kRead, 1, EIO, "Error: couldn't read DUKE3D.GRP"},
      {"/apply", Op::kSetMode, 1, EPERM, "Error: couldn't create TILES012.ART"},
      // The old file may or may not be there: it is not replaced blindly.
      {"/apply", Op::kGetMode, 1, EIO, "Error: couldn't create TILES012.ART"},
      // Nor when the directory cannot be listed for the output's case variants.
      {"/apply", Op::kFindEntry, 3, EACCES, "Error: couldn't create TILES012.ART"},
      {"/make", Op::kFindEntry, 3, EACCES, "Error: couldn't create tiles012.dff"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.sw << " " << row.line);
    TempDir dir;
    dir.write("DUKE3D.GRP", g.group);
    dir.write("TILES012.ART", row.sw == std::string("/make") ? sample::encode_art(g.modified) : kOld);
    dir.write("tiles012.dff", row.sw == std::string("/make") ? kOld : g.patch);
    Snapshot before = snapshot(dir);
    PosixFileOps posix(dir.path());
    FaultPlan plan;
    plan.fail_at = row.nth;
    plan.counted = {row.op};
    plan.error = row.error;
    FaultyFileOps files(posix, plan);
    RunResult r = run_tool(dir, {"12", row.sw}, &files);
    EXPECT_TRUE(files.fired());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines.back(), row.line);
    EXPECT_EQ(error_lines(r), 1);
    EXPECT_EQ(snapshot(dir), before);
  }
}

// Writes that take fewer bytes than asked, as a pipe or a slow device may.
class ShortWrites : public ForwardingFileOps {
 public:
  using ForwardingFileOps::ForwardingFileOps;
  long write(int h, const void* b, size_t n) override { return inner_.write(h, b, std::min<size_t>(n, 777)); }
};

TEST(Output, ShortWritesAreCompleted) {
  Game g;
  TempDir dir;
  dir.write("DUKE3D.GRP", g.group);
  dir.write("TILES012.ART", sample::encode_art(g.modified));
  PosixFileOps posix(dir.path());
  ShortWrites files(posix);
  ASSERT_EQ(run_tool(dir, {"12", "/make"}, &files).status, 0);
  EXPECT_EQ(dir.read("tiles012.dff"), g.patch);
  ASSERT_EQ(run_tool(dir, {"12", "/apply"}, &files).status, 0);
  EXPECT_EQ(dir.read("TILES012.ART"), g.rebuilt);
}

TEST(Output, AReplacedFileKeepsItsPermissions) {
  Game g;
  TempDir dir;
  dir.write("DUKE3D.GRP", g.group);
  dir.write("tiles012.dff", g.patch);
  dir.write("TILES012.ART", kOld);
  ASSERT_EQ(::chmod(dir.file("TILES012.ART").c_str(), 0640), 0);
  ASSERT_EQ(run_tool(dir, {"12", "/apply"}).status, 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("TILES012.ART").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace tilefix::testing
