// What every FileSystem answers alike: the host's, and the double in memory
// that the programs' tests run on instead.  A double that answered otherwise
// would let those tests pass on what the host would fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/file_system.h"
#include "testing/host_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::Code;
using platform::FilePtr;
using platform::FileSystem;
using platform::Op;
using platform::Status;

// The parameter of the suite: gtest runs each TEST_P once for each value, and make_files() turns
// the value into a tree of files.
enum class Backend { kHost, kMemory };

// plain ("abc"), readonly ("keep", mode 0444), dir/ and dir/inner, on either.
class Files {
 public:
  // Trees are owned and destroyed as std::unique_ptr<Files>, so the destructor must be virtual for
  // the members of HostFiles and MemoryFiles to be destroyed as well.
  virtual ~Files() = default;
  virtual FileSystem& files() = 0;
};

// The host's files (POSIX or Win32), in a scratch directory.
class HostFiles : public Files {
 public:
  // Each stream is a temporary that closes at the end of its statement, so the content is written
  // out before the next step. The mode of "readonly" therefore changes only after its content is
  // in place.
  HostFiles() {
    std::ofstream(temp_ / "plain") << "abc";
    std::ofstream(temp_ / "readonly") << "keep";
    test_support::make_read_only(temp_ / "readonly");
    std::filesystem::create_directory(temp_ / "dir");
    std::ofstream(temp_ / "dir/inner") << "in";
  }
  FileSystem& files() override { return *files_; }

 private:
  test_support::TempDir temp_;
  // Must stay declared after `temp_`: members are initialized in that order, and this one needs
  // the path. It is also destroyed first, before the directory goes.
  std::unique_ptr<FileSystem> files_ = test_support::make_host_file_system(temp_.path());
};

// The same names, contents and read-only mode as HostFiles makes. The tests hold one set of
// expectations for both, so an entry added to one tree must be added to the other.
class MemoryFiles : public Files {
 public:
  MemoryFiles() {
    files_.put("plain", {'a', 'b', 'c'});
    files_.put("readonly", {'k', 'e', 'e', 'p'}, 0444);
    files_.make_directory("dir");
    files_.put("dir/inner", {'i', 'n'});
  }
  FileSystem& files() override { return files_; }

 private:
  test_support::MemoryFileSystem files_;
};

// Builds a new tree on each call, so changes made in one never show in another.
std::unique_ptr<Files> make_files(Backend backend) {
  if (backend == Backend::kHost) return std::make_unique<HostFiles>();
  return std::make_unique<MemoryFiles>();
}

// The whole content of `name`, or "" where it cannot be read.
std::string read_all(FileSystem& files, const std::string& name) {
  FilePtr file;
  if (!files.open_read(name, file).ok()) return "";
  std::string content;
  char buffer[64];
  // A successful read of zero bytes is the end of the file: "abc" takes one pass with `done` 3,
  // then a read with `done` 0 that ends the loop. A failed read ends it too, and what came before
  // it is returned.
  size_t done = 0;
  while (file->read(buffer, sizeof buffer, done).ok() && done > 0) content.append(buffer, done);
  return content;
}

// Returns void because the ASSERT macros need it; a failure here ends this helper, not the test
// that called it. The file is closed before returning, so callers can rename it at once.
void write_new(FileSystem& files, const std::string& name, const std::string& content) {
  FilePtr file;
  ASSERT_TRUE(files.create_new(name, 0644, file).ok());
  ASSERT_TRUE(file->write(content.data(), content.size()).ok());
  ASSERT_TRUE(file->close().ok());
}

class FileSystemContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Runs before each test, so that one which renames or removes entries leaves the next a complete
  // tree.
  void SetUp() override { tree_ = make_files(GetParam()); }
  FileSystem& files() { return tree_->files(); }
  std::unique_ptr<Files> tree_;
};

INSTANTIATE_TEST_SUITE_P(Backends, FileSystemContractTest, ::testing::Values(Backend::kHost, Backend::kMemory),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           // Names each run by its backend instead of gtest's default index, so a
                           // failure shows which one differs.
                           return std::string(info.param == Backend::kHost ? test_support::kHostName : "Memory");
                         });

TEST_P(FileSystemContractTest, FailuresAreTheHosts) {
  struct Case {
    Op op;
    const char* name;
    Code code;
  };
  // Where only the last part of a name is missing, the code is kNotFound; where a directory before
  // it is missing or is a file, as in "plain/none", it is kPathNotFound. The rows share one tree
  // and run in order, so entries that earlier rows create are there for later ones.
  const Case cases[] = {
      {Op::kOpenRead, "plain", Code::kOk},
      {Op::kOpenRead, "./plain", Code::kOk},
      {Op::kOpenRead, "dir/./inner", Code::kOk},
      {Op::kOpenRead, "none", Code::kNotFound},
      {Op::kOpenRead, "nodir/none", Code::kPathNotFound},
      {Op::kOpenRead, "plain/none", Code::kPathNotFound},
      {Op::kOpenRead, "dir", Code::kAccessDenied},
      {Op::kOpenUpdate, "plain", Code::kOk},
      {Op::kOpenUpdate, "none", Code::kNotFound},
      {Op::kOpenUpdate, "nodir/none", Code::kPathNotFound},
      {Op::kOpenUpdate, "dir", Code::kAccessDenied},
      {Op::kCreate, "plain", Code::kOk},
      {Op::kCreate, "dir/new", Code::kOk},
      {Op::kCreate, "readonly", Code::kAccessDenied},
      {Op::kCreate, "dir", Code::kAccessDenied},
      {Op::kCreate, "nodir/new", Code::kPathNotFound},
      {Op::kCreateNew, "new", Code::kOk},
      {Op::kCreateNew, "plain", Code::kExists},
      {Op::kCreateNew, "dir", Code::kAccessDenied},
      {Op::kCreateNew, "nodir/new", Code::kPathNotFound},
      {Op::kStat, "dir/", Code::kOk},
      {Op::kStat, "none", Code::kNotFound},
      {Op::kStat, "nodir/none", Code::kPathNotFound},
      {Op::kList, "dir", Code::kOk},
      {Op::kList, "none", Code::kNotFound},
      {Op::kList, "plain", Code::kPathNotFound},
      {Op::kRename, "none", Code::kNotFound},
      {Op::kRemove, "none", Code::kNotFound},
      {Op::kRemove, "dir", Code::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::op_name(c.op)) + " " + c.name);
    // New for each row, so that the check for an empty `file` after a failure cannot be upset by a
    // file that an earlier row opened.
    FilePtr file;
    platform::FileInfo info;
    std::vector<std::string> names;
    Status s;
    switch (c.op) {
      case Op::kOpenRead: s = files().open_read(c.name, file); break;
      case Op::kOpenUpdate: s = files().open_update(c.name, file); break;
      case Op::kCreate: s = files().create(c.name, 0644, file); break;
      case Op::kCreateNew: s = files().create_new(c.name, 0644, file); break;
      case Op::kStat: s = files().stat(c.name, info); break;
      case Op::kList: s = files().list(c.name, names); break;
      case Op::kRename: s = files().rename(c.name, "renamed"); break;
      case Op::kRemove: s = files().remove(c.name); break;
      // An operation without a case above ends the test, rather than comparing a Status that no
      // call has set.
      default: FAIL();
    }
    EXPECT_EQ(s.code(), c.code);
    // A failure must also carry the operation and the name exactly as the caller gave them; for
    // the rename that is the old name, not "renamed".
    if (c.code != Code::kOk) {
      EXPECT_EQ(s.op(), c.op);
      EXPECT_EQ(s.name(), c.name);
      EXPECT_FALSE(file);
    }
  }
}

TEST_P(FileSystemContractTest, OpenFilesFollowTheFileNotItsName) {
  FilePtr file;
  ASSERT_TRUE(files().open_read("plain", file).ok());
  ASSERT_TRUE(files().rename("plain", "moved").ok());
  char buffer[8];
  size_t done = 0;
  ASSERT_TRUE(file->read(buffer, sizeof buffer, done).ok());
  EXPECT_EQ(std::string(buffer, done), "abc");

  FilePtr removed;
  ASSERT_TRUE(files().open_read("dir/inner", removed).ok());
  ASSERT_TRUE(files().remove("dir/inner").ok());
  ASSERT_TRUE(removed->read(buffer, sizeof buffer, done).ok());
  // `buffer` is reused and `done` is now 2, so only "in" is taken and not the "c" left from the
  // first read.
  EXPECT_EQ(std::string(buffer, done), "in");
  EXPECT_FALSE(files().exists("dir/inner"));
}

// replace_saved() answers as rename() does, and keeps the saved name's
// content whatever it does underneath.
TEST_P(FileSystemContractTest, RenameReplacesButNotADirectory) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "replace_saved" : "rename");
    // Each pass needs its own tree, since the first moves "plain" away. The local `files` hides
    // the fixture's files(), so nothing here touches the fixture's tree.
    std::unique_ptr<Files> fresh = make_files(GetParam());
    FileSystem& files = fresh->files();
    platform::FileInfo backup;
    bool displaced = false;
    // Captures by reference, so the replace_saved() pass sees the `backup` that is filled in
    // below, after this definition.
    auto rename = [&](const std::string& from, const std::string& to) {
      return saved ? files.replace_saved(from, to, backup, displaced) : files.rename(from, to);
    };
    if (saved) {
      // A second name for the file of "dir/inner" keeps its content reachable once that name is
      // replaced, and `backup` then tells replace_saved() which file was saved.
      ASSERT_TRUE(files.link_new("dir/inner", "dir/saved").ok());
      ASSERT_TRUE(files.stat_entry("dir/saved", backup).ok());
    }
    ASSERT_TRUE(rename("plain", "dir/inner").ok());
    // "dir/inner" still named the saved file when it was replaced, so nothing unsaved was
    // displaced.
    EXPECT_FALSE(displaced);
    EXPECT_EQ(read_all(files, "dir/inner"), "abc");
    EXPECT_FALSE(files.exists("plain"));
    std::vector<std::string> names;
    ASSERT_TRUE(files.list("dir", names).ok());
    std::sort(names.begin(), names.end());
    if (saved) {
      // The exact list shows that no working name is left behind in the directory.
      EXPECT_EQ(names, (std::vector<std::string>{"inner", "saved"}));
      EXPECT_EQ(read_all(files, "dir/saved"), "in");
    }
    Status s = rename("readonly", "dir");
    EXPECT_EQ(s.code(), Code::kAccessDenied);
    EXPECT_EQ(s.name(), "readonly");
    EXPECT_TRUE(files.exists("readonly"));
    // A missing directory in the new name gives kNotFound here, whereas creating a file in one
    // gives kPathNotFound in the table above.
    EXPECT_EQ(rename("readonly", "nodir/x").code(), Code::kNotFound);
  }
}

// A file that another program renamed to the saved name after the backup is
// no file the backup holds: where the host exchanges the entries, it comes
// out under the copy's old name, and nothing is removed.
TEST_P(FileSystemContractTest, ReplacingASavedFileKeepsOneThatCameAfter) {
  ASSERT_TRUE(files().link_new("plain", "saved").ok());
  platform::FileInfo backup;
  ASSERT_TRUE(files().stat_entry("saved", backup).ok());
  write_new(files(), "other", "theirs");
  // "plain" now names a file that `backup` does not describe, while "saved" still holds "abc".
  ASSERT_TRUE(files().rename("other", "plain").ok());
  write_new(files(), "copy", "ours");
  bool displaced = false;
  ASSERT_TRUE(files().replace_saved("copy", "plain", backup, displaced).ok());
  EXPECT_TRUE(displaced);
  // "plain" went from "abc" to "theirs" to "ours", and "copy" from "ours" to "theirs", so all
  // three contents survive.
  EXPECT_EQ(read_all(files(), "plain"), "ours");
  EXPECT_EQ(read_all(files(), "copy"), "theirs");
  EXPECT_EQ(read_all(files(), "saved"), "abc");
}

TEST_P(FileSystemContractTest, DotNamesTheTop) {
  std::vector<std::string> top, dot;
  ASSERT_TRUE(files().list("", top).ok());
  ASSERT_TRUE(files().list(".", dot).ok());
  // Sorted because the order of a listing is not part of what is compared. The exact match also
  // shows that "." and ".." are not listed, nor anything beneath "dir".
  std::sort(top.begin(), top.end());
  std::sort(dot.begin(), dot.end());
  EXPECT_EQ(top, (std::vector<std::string>{"dir", "plain", "readonly"}));
  EXPECT_EQ(dot, top);
  EXPECT_TRUE(files().exists("."));
  EXPECT_TRUE(files().exists("./dir/"));
  platform::FileInfo info;
  ASSERT_TRUE(files().stat(".", info).ok());
  EXPECT_EQ(info.kind, platform::EntryKind::kDirectory);
}

}  // namespace
