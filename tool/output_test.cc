// Outputs that cannot be made or written, through a file system that fails
// on purpose: one "Error: " line, status 1, and no file changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "tool/tool_test_support.h"

namespace tilefix::testing {
namespace {

using sample::Art;
using sample::Bytes;

// Fails the `fail_at`th call (counting from 1, every operation counts) with
// `error`, or, with `only`, the calls of that one operation.
class FailingFileOps : public ForwardingFileOps {
 public:
  enum Op { kAny, kOpenRead, kCreate, kOpenUpdate, kRead, kWrite, kSeek, kClose, kCloseOutput, kRename, kSetMode };
  FailingFileOps(FileOps& inner, int fail_at, int error, Op only = kAny)
      : ForwardingFileOps(inner), fail_at_(fail_at), error_(error), only_(only) {}

  int calls() const { return calls_; }
  bool fired() const { return fired_; }
  std::string last_name;  // of the last named call

  int open_read(const std::string& n) override { return hit(kOpenRead, n) ? -error_ : inner_.open_read(n); }
  int create_new(const std::string& n) override { return output(hit(kCreate, n) ? -error_ : inner_.create_new(n)); }
  int open_update(const std::string& n) override {
    return output(hit(kOpenUpdate, n) ? -error_ : inner_.open_update(n));
  }
  long read(int h, void* b, size_t n) override { return hit(kRead) ? -error_ : inner_.read(h, b, n); }
  long write(int h, const void* b, size_t n) override { return hit(kWrite) ? -error_ : inner_.write(h, b, n); }
  int64_t seek(int h, int64_t o, Whence w) override { return hit(kSeek) ? -error_ : inner_.seek(h, o, w); }
  int close(int h) override {
    bool writable = outputs_.erase(h) > 0;
    int r = inner_.close(h);  // the handle is gone either way
    return hit(writable ? kCloseOutput : kClose) ? -error_ : r;
  }
  int rename(const std::string& f, const std::string& t) override { return hit(kRename, t) ? -error_ : inner_.rename(f, t); }
  int set_mode(int h, unsigned m) override { return hit(kSetMode) ? -error_ : inner_.set_mode(h, m); }

 private:
  int output(int handle) {
    if (handle >= 0) outputs_.insert(handle);
    return handle;
  }
  bool hit(Op op, const std::string& name = "") {
    if (!name.empty()) last_name = name;
    if (only_ != kAny && op != only_) return false;
    if (++calls_ != fail_at_) return false;
    fired_ = true;
    return true;
  }
  int fail_at_;
  int error_;
  Op only_;
  int calls_ = 0;
  bool fired_ = false;
  std::set<int> outputs_;
};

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

// Every failing call in turn: the run either ends with one error line and
// leaves the directory alone, or (when the failure does not matter, as a
// failed close of an input) does its whole job.
TEST(Output, EveryFailingCallLeavesTheDirectoryAloneOrDoesTheJob) {
  Game g;
  struct Action {
    const char* sw;
    const char* output;
    Bytes existing_art;
    const Bytes& expected;
  } actions[] = {{"/make", "tiles012.dff", sample::encode_art(g.modified), g.patch},
                 {"/apply", "TILES012.ART", kOld, g.rebuilt}};
  for (const Action& a : actions) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(::testing::Message() << a.sw << " failing call " << n);
      TempDir dir;
      dir.write("DUKE3D.GRP", g.group);
      dir.write("TILES012.ART", a.existing_art);
      dir.write("tiles012.dff", a.sw == std::string("/make") ? kOld : g.patch);
      Snapshot before = snapshot(dir);
      PosixFileOps posix(dir.path());
      FailingFileOps files(posix, n, EIO);
      RunResult r = run_tool(dir, {"12", a.sw}, &files);
      if (!files.fired()) break;
      if (r.status == 0) {
        EXPECT_EQ(dir.read(a.output), a.expected);
        EXPECT_EQ(snapshot(dir).size(), before.size());
      } else {
        ASSERT_EQ(r.status, 1);
        EXPECT_EQ(error_lines(r), 1);
        EXPECT_EQ(r.lines.back().rfind("Error: ", 0), 0u) << r.lines.back();
        EXPECT_EQ(snapshot(dir), before);
      }
    }
  }
}

TEST(Output, MessagesOfAnOutputThatCannotBeMadeOrWritten) {
  Game g;
  using Op = FailingFileOps::Op;
  struct Row {
    const char* sw;
    Op op;
    int nth;
    int error;
    const char* line;
  } rows[] = {
      {"/make", Op::kCreate, 1, EACCES, "Error: couldn't create tiles012.dff"},
      {"/make", Op::kOpenUpdate, 1, EACCES, "Error: couldn't create tiles012.dff"},  // the old patch is read-only
      {"/make", Op::kWrite, 1, ENOSPC, "Error: couldn't write tiles012.dff"},
      {"/make", Op::kWrite, 2, 0, "Error: couldn't write tiles012.dff"},  // a write of no bytes at all
      {"/make", Op::kRename, 1, EXDEV, "Error: couldn't create tiles012.dff"},
      {"/apply", Op::kCreate, 1, EROFS, "Error: couldn't create TILES012.ART"},
      {"/apply", Op::kWrite, 3, ENOSPC, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kOpenUpdate, 2, EACCES, "Error: couldn't write TILES012.ART"},  // the temporary, for the tables
      // The first writable handle closed is the check that the old file may be replaced.
      {"/make", Op::kCloseOutput, 2, EIO, "Error: couldn't write tiles012.dff"},
      {"/apply", Op::kCloseOutput, 2, EIO, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kCloseOutput, 3, ENOSPC, "Error: couldn't write TILES012.ART"},
      {"/apply", Op::kRead, 1, EIO, "Error: couldn't read DUKE3D.GRP"},
      {"/apply", Op::kSetMode, 1, EPERM, "Error: couldn't create TILES012.ART"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.sw << " " << row.line);
    TempDir dir;
    dir.write("DUKE3D.GRP", g.group);
    dir.write("TILES012.ART", row.sw == std::string("/make") ? sample::encode_art(g.modified) : kOld);
    dir.write("tiles012.dff", row.sw == std::string("/make") ? kOld : g.patch);
    Snapshot before = snapshot(dir);
    PosixFileOps posix(dir.path());
    FailingFileOps files(posix, row.nth, row.error, row.op);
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
