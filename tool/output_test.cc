// Outputs that cannot be made or written, through a file system that fails
// on purpose: one "Error: " line, status 1, and no file changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forwarding_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/temporaries.h"
#include "testdata/sample_data.h"
#include "testing/faulty_host.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"
#include "tool/run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;
using platform::ForwardingFileSystem;

using platform::Code;
using platform::Op;
using sample::Bytes;

SampleGame game() {
  GameRecipe recipe;
  recipe.seed = 21;
  recipe.options.slots = 64;
  recipe.options.max_side = 200;  // some tiles span several stream blocks
  recipe.changes = {{sample::Change::kSizes, 4, 1}, {sample::Change::kPixels, 4, 2}};
  recipe.group_seed = 4;
  return make_game(recipe);
}

const Bytes kOld = {'o', 'l', 'd'};

int error_lines(const RunResult& r) {
  return static_cast<int>(
      std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }));
}

struct Fault {
  Op op;
  int nth;
  Code code;
  int host_code;
};

TEST(Output, MessagesOfAnOutputThatCannotBeMadeOrWritten) {
  const SampleGame g = game();
  struct Row {
    const char* sw;
    std::vector<Fault> faults;
    const char* line;
  } rows[] = {
      {"/make", {{Op::kCreateTemporary, 1, Code::kAccessDenied, EACCES}}, "Error: couldn't create tiles012.dff"},
      // The old patch is read-only.
      {"/make", {{Op::kOpenUpdate, 1, Code::kAccessDenied, EACCES}}, "Error: couldn't create tiles012.dff"},
      {"/make", {{Op::kWrite, 1, Code::kNoSpace, ENOSPC}}, "Error: couldn't write tiles012.dff"},
      // A write of no bytes at all, which the host's file reports as a full disk.
      {"/make", {{Op::kWrite, 2, Code::kNoSpace, 0}}, "Error: couldn't write tiles012.dff"},
      {"/make", {{Op::kRename, 1, Code::kFailure, EXDEV}}, "Error: couldn't create tiles012.dff"},
      {"/apply", {{Op::kCreateTemporary, 1, Code::kWriteProtected, EROFS}}, "Error: couldn't create TILES012.ART"},
      {"/apply", {{Op::kWrite, 3, Code::kNoSpace, ENOSPC}}, "Error: couldn't write TILES012.ART"},
      // The seek back to the tables, through the temporary's own descriptor
      // (the first seek is the group file's, the second the patch's, back to
      // the bytes of a changed slot that go over the copy's).
      {"/apply", {{Op::kSeek, 3, Code::kFailure, EIO}}, "Error: couldn't write TILES012.ART"},
      // The look at the temporary's name before it goes into place.
      {"/apply", {{Op::kStatEntry, 2, Code::kFailure, EIO}}, "Error: couldn't create TILES012.ART"},
      // The first file closed is the check that the old file may be replaced.
      {"/make", {{Op::kClose, 2, Code::kFailure, EIO}}, "Error: couldn't write tiles012.dff"},
      {"/apply", {{Op::kClose, 2, Code::kFailure, EIO}}, "Error: couldn't write TILES012.ART"},
      {"/apply", {{Op::kClose, 2, Code::kNoSpace, ENOSPC}}, "Error: couldn't write TILES012.ART"},
      {"/apply", {{Op::kRead, 1, Code::kFailure, EIO}}, "Error: couldn't read DUKE3D.GRP"},
      {"/apply", {{Op::kSetMode, 1, Code::kAccessDenied, EPERM}}, "Error: couldn't create TILES012.ART"},
      // The old file may or may not be there: it is not replaced blindly.
      {"/apply", {{Op::kGetMode, 1, Code::kFailure, EIO}}, "Error: couldn't create TILES012.ART"},
      // Nor when the look at the output's own spelling fails and the
      // directory cannot be listed for its case variants (the first listing
      // is the lookup of duke3d.grp).
      {"/apply", {{Op::kStat, 3, Code::kFailure, EIO}, {Op::kList, 2, Code::kAccessDenied, EACCES}},
       "Error: couldn't create TILES012.ART"},
      {"/make", {{Op::kStat, 3, Code::kFailure, EIO}, {Op::kList, 2, Code::kAccessDenied, EACCES}},
       "Error: couldn't create tiles012.dff"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.sw << " " << row.line);
    TempDir dir;
    const bool make = row.sw == std::string("/make");
    write_files(dir.path(), {{"DUKE3D.GRP", g.group},
                             {"TILES012.ART", make ? g.modified_art : kOld},
                             {"tiles012.dff", make ? kOld : g.patch}});
    Files before = snapshot(dir.path());
    platform::PosixFileSystem posix(dir.path());
    FaultPlan plan;
    for (const Fault& f : row.faults) plan.fail(f.op, f.nth, f.code, f.host_code);
    FaultyFileSystem files(posix, plan);
    RunResult r = run_tool(files, {"12", row.sw});
    EXPECT_TRUE(plan.fired());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines.back(), row.line);
    EXPECT_EQ(error_lines(r), 1);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Files that take each write in pieces of at most 777 bytes.  A file's write
// takes all its bytes or fails; a host whose writes take fewer bytes than
// asked (a pipe, a slow device) completes them inside its own write.
class PiecewiseFile : public platform::File {
 public:
  explicit PiecewiseFile(platform::FilePtr inner) : inner_(std::move(inner)) {}
  platform::Status read(void* b, size_t n, size_t& done) override { return inner_->read(b, n, done); }
  platform::Status write(const void* data, size_t size) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
      size_t piece = std::min<size_t>(size - done, 777);
      if (platform::Status s = inner_->write(bytes + done, piece); !s.ok()) return s;
      done += piece;
    }
    return platform::Status();
  }
  platform::Status seek(int64_t position) override { return inner_->seek(position); }
  platform::Status size(int64_t& size) override { return inner_->size(size); }
  platform::Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  platform::Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  platform::Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  platform::Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  platform::Status close() override { return inner_->close(); }

 private:
  platform::FilePtr inner_;
};

class PiecewiseWrites : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  platform::Status create_new(const std::string& name, unsigned mode, platform::FilePtr& file) override {
    return wrapped(inner_.create_new(name, mode, file), file);
  }
  platform::Status open_update(const std::string& name, platform::FilePtr& file) override {
    return wrapped(inner_.open_update(name, file), file);
  }

 private:
  static platform::Status wrapped(platform::Status s, platform::FilePtr& file) {
    if (s.ok()) file = std::make_unique<PiecewiseFile>(std::move(file));
    return s;
  }
};

TEST(Output, WritesInPiecesMakeTheSameFiles) {
  const SampleGame g = game();
  TempDir dir;
  write_files(dir.path(), {{"DUKE3D.GRP", g.group}, {"TILES012.ART", g.modified_art}});
  platform::PosixFileSystem posix(dir.path());
  PiecewiseWrites files(posix);
  ASSERT_EQ(run_tool(files, {"12", "/make"}).status, 0);
  EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), g.patch);
  ASSERT_EQ(run_tool(files, {"12", "/apply"}).status, 0);
  EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), g.rebuilt);
}

TEST(Output, AReplacedFileKeepsItsPermissions) {
  const SampleGame g = game();
  TempDir dir;
  write_files(dir.path(), {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"TILES012.ART", kOld}});
  ASSERT_EQ(::chmod((dir / "TILES012.ART").c_str(), 0640), 0);
  ASSERT_EQ(run_tool(dir, {"12", "/apply"}).status, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir / "TILES012.ART").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

mode_t default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The permission bits that an output passes on are those of a plain file,
// and never the bits that make a program run as its owner or group.  What a
// link or a FIFO leads to is not what the new file is: it gets the mode of
// a new file.
TEST(Output, OnlyAPlainFilePassesOnItsPermissionBits) {
  const SampleGame g = game();
  enum class Kind { kFile, kLink, kFifo };
  const struct Row {
    const char* name;
    const char* sw;
    std::string target;
    Kind kind;
    mode_t before;
    mode_t after;
  } rows[] = {
      {"set-user-id and set-group-id file", "/apply", "TILES012.ART", Kind::kFile, 06755, 0755},
      {"sticky file", "/make", "tiles012.dff", Kind::kFile, 01640, 0640},
      {"link to a set-user-id file", "/apply", "TILES012.ART", Kind::kLink, 06755, default_mode()},
      {"link to a plain file", "/make", "tiles012.dff", Kind::kLink, 0600, default_mode()},
      {"FIFO", "/apply", "TILES012.ART", Kind::kFifo, 0640, default_mode()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const bool make = row.sw == std::string("/make");
    write_files(dir.path(), {{"DUKE3D.GRP", g.group}, {make ? "TILES012.ART" : "tiles012.dff", make ? g.modified_art : g.patch}});
    const std::string target = dir / row.target;
    const std::string elsewhere = dir / "elsewhere";
    switch (row.kind) {
      case Kind::kFile:
        sample::write_file(target, kOld);
        ASSERT_EQ(::chmod(target.c_str(), row.before), 0);
        break;
      case Kind::kLink:
        sample::write_file(elsewhere, kOld);
        ASSERT_EQ(::chmod(elsewhere.c_str(), row.before), 0);
        ASSERT_EQ(::symlink("elsewhere", target.c_str()), 0);
        break;
      case Kind::kFifo:
        ASSERT_EQ(::mkfifo(target.c_str(), row.before), 0);
        ASSERT_EQ(::chmod(target.c_str(), row.before), 0);
        break;
    }
    ASSERT_EQ(run_tool(dir, {"12", row.sw}).status, 0);
    struct stat st;
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, row.after);
    EXPECT_EQ(sample::read_file(target), make ? g.patch : g.rebuilt);
    if (row.kind == Kind::kLink) {
      // What the link led to is left as it was.
      ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, row.before);
      EXPECT_EQ(sample::read_file(elsewhere), kOld);
    }
  }
}

// Checks after each call that adds or removes a name that every temporary in
// the directory is held for the signal handlers (platform/temporaries.h),
// so that no moment passes in which a signal would leave one behind, and
// that the one the run made is held from the moment it exists.
class TemporaryWatch : public ForwardingFileSystem {
 public:
  TemporaryWatch(platform::FileSystem& inner, platform::FileSystem& plain) : ForwardingFileSystem(inner), plain_(plain) {}
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override {
    platform::Status s = inner_.create_temporary(beside, mode, file, name);
    if (s.ok()) {
      EXPECT_TRUE(platform::holds_temporary(name)) << "made, and not held";
      made = name;
    }
    return checked(s);
  }
  platform::Status create(const std::string& name, unsigned mode, platform::FilePtr& file) override {
    return checked(inner_.create(name, mode, file));
  }
  platform::Status rename(const std::string& from, const std::string& to) override {
    return checked(inner_.rename(from, to));
  }
  platform::Status remove(const std::string& name) override { return checked(inner_.remove(name)); }
  int checks = 0;

 private:
  platform::Status checked(platform::Status s) {
    ++checks;
    std::vector<std::string> names;
    EXPECT_TRUE(plain_.list("", names).ok());
    for (const std::string& name : names) {
      if (name[0] == '.') {
        EXPECT_TRUE(platform::holds_temporary(name)) << "a temporary that is not held: " << name;
      }
    }
    return s;
  }
  platform::FileSystem& plain_;

 public:
  std::string made;
};

TEST(Output, TheHostKnowsEveryTemporaryWhileItExists) {
  const SampleGame g = game();
  const struct Row {
    const char* sw;
    std::vector<Fault> faults;
  } rows[] = {
      {"/make", {}},
      {"/apply", {}},
      {"/apply", {{Op::kWrite, 3, Code::kNoSpace, ENOSPC}}},
      {"/make", {{Op::kRename, 1, Code::kFailure, EXDEV}}},
      {"/apply", {{Op::kSeek, 2, Code::kFailure, EIO}}},
      {"/apply", {{Op::kStatEntry, 2, Code::kFailure, EIO}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.sw << ", " << row.faults.size() << " faults");
    TempDir dir;
    const bool make = row.sw == std::string("/make");
    write_files(dir.path(), {{"DUKE3D.GRP", g.group},
                             {"TILES012.ART", make ? g.modified_art : kOld},
                             {"tiles012.dff", make ? kOld : g.patch}});
    platform::PosixFileSystem posix(dir.path());
    FaultPlan plan;
    for (const Fault& f : row.faults) plan.fail(f.op, f.nth, f.code, f.host_code);
    FaultyFileSystem faulty(posix, plan);
    TemporaryWatch files(faulty, posix);
    LineList out;
    const int status = run({"12", row.sw}, files, out);
    EXPECT_EQ(status, row.faults.empty() ? 0 : 1) << out.lines.back();
    EXPECT_GT(files.checks, 0);
    ASSERT_FALSE(files.made.empty());
    EXPECT_FALSE(platform::holds_temporary(files.made)) << "still held at the end";
  }
}

}  // namespace
}  // namespace tilefix::testing

namespace tilefix::testing {
namespace {

// Passes every call on to a file of the host, and runs `hook` once, at the
// first seek or close of the file: for a temporary, the moment after its
// pixels or records and before its tables or its rename.
class HookedFile : public platform::File {
 public:
  HookedFile(platform::FilePtr inner, std::function<void()> hook) : inner_(std::move(inner)), hook_(std::move(hook)) {}
  platform::Status read(void* b, size_t n, size_t& done) override { return inner_->read(b, n, done); }
  platform::Status write(const void* data, size_t size) override { return inner_->write(data, size); }
  platform::Status seek(int64_t position) override {
    run_hook();
    return inner_->seek(position);
  }
  platform::Status size(int64_t& size) override { return inner_->size(size); }
  platform::Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  platform::Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  platform::Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  platform::Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  platform::Status close() override {
    run_hook();
    return inner_->close();
  }
  size_t write_block_size() const override { return inner_->write_block_size(); }
  int host_handle() const override { return inner_->host_handle(); }

 private:
  void run_hook() {
    if (!hook_) return;
    auto hook = std::move(hook_);
    hook_ = nullptr;
    hook();
  }
  platform::FilePtr inner_;
  std::function<void()> hook_;
};

// Hooks the temporaries (the names beginning with ".") that the run makes.
class HookedTemporaries : public ForwardingFileSystem {
 public:
  HookedTemporaries(platform::FileSystem& inner, std::function<void(const std::string&)> hook)
      : ForwardingFileSystem(inner), hook_(std::move(hook)) {}
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override {
    platform::Status s = inner_.create_temporary(beside, mode, file, name);
    if (s.ok()) file = std::make_unique<HookedFile>(std::move(file), [this, name] { hook_(name); });
    return s;
  }

 private:
  std::function<void(const std::string&)> hook_;
};

// Another program that may write the directory puts a symbolic link to a
// file of its choosing under the temporary's name, after the pixels (or the
// records) and before the tables and the rename: nothing is written through
// the link, and the link is not put in the target's place either.  The run
// fails, and the old file stays a plain file of its old bytes.
TEST(Output, ALinkPutUnderTheTemporarysNameIsNeitherWrittenNorPlaced) {
  const SampleGame g = game();
  const Bytes kVictim = {'v', 'i', 'c', 't', 'i', 'm'};
  for (const char* sw : {"/apply", "/make"}) {
    SCOPED_TRACE(sw);
    const bool make = sw == std::string("/make");
    const std::string target = make ? "tiles012.dff" : "TILES012.ART";
    TempDir dir;
    TempDir elsewhere;
    write_files(dir.path(), {{"DUKE3D.GRP", g.group},
                             {"TILES012.ART", make ? g.modified_art : kOld},
                             {"tiles012.dff", make ? kOld : g.patch}});
    const std::string victim = elsewhere / "victim";
    sample::write_file(victim, kVictim);
    int swapped = 0;
    platform::PosixFileSystem posix(dir.path());
    HookedTemporaries files(posix, [&](const std::string& temporary) {
      ++swapped;
      ASSERT_EQ(::symlink(victim.c_str(), (dir / "link").c_str()), 0);
      ASSERT_EQ(::rename((dir / "link").c_str(), (dir / temporary).c_str()), 0);
    });
    RunResult r = run_tool(files, {"12", sw});
    EXPECT_EQ(swapped, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines.back(), "Error: couldn't create " + target);
    EXPECT_EQ(sample::read_file(victim), kVictim);
    struct stat st;
    ASSERT_EQ(::lstat((dir / target).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(sample::read_file(dir / target), kOld);
  }
}

}  // namespace
}  // namespace tilefix::testing
