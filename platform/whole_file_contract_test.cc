// What every FileSystem promises for writing a file whole before it takes
// its name: temporaries, renames and links that replace nothing, the entry
// itself, and a directory held by one process.  The same checks run over
// the host's own (POSIX or Win32, in a scratch directory) and the one in
// memory; what only the POSIX host has is in posix_whole_file_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/host_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/file_contents.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Code;
using platform::FilePtr;
using platform::FileSystem;

using test_support::content_of;
using test_support::put;

// One implementation, fresh for each test: its files, and a second view of
// the same files as another process would have it (for locks).
struct Subject {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* title;
  // `root` is the scratch directory; an implementation that keeps nothing on disk may ignore it.
  std::function<std::unique_ptr<FileSystem>(const std::string& root)> make;
  // Makes a directory in `files`, at `path` under the scratch directory.
  std::function<void(FileSystem& files, const std::string& path)> make_directory;
  // When false, a second instance would have files of its own, so the lock test asks the same
  // instance twice instead.
  bool separate_views;  // a second instance is another process's view
};

// Each TEST_P below runs once for every Subject, with a new scratch directory and a new file
// system, so names used in one test are free in the next.
class FileSystemContract : public testing::TestWithParam<Subject> {
 protected:
  void SetUp() override {
    files_ = GetParam().make(temp_.path());
    // A fatal failure here keeps the test body from running, which would dereference the null
    // pointer.
    ASSERT_TRUE(files_);
  }
  // Sorted, so that comparisons don't depend on the order in which list() gives the names.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    EXPECT_TRUE(files_->list("", found).ok());
    std::sort(found.begin(), found.end());
    return found;
  }
  // Declared before files_, so that it is destroyed after it: the directory outlasts the file
  // system that works in it.
  test_support::TempDir temp_;
  std::unique_ptr<FileSystem> files_;
};

// The refused rename must leave both files as they were; only the one that succeeds may take the
// old name away.
TEST_P(FileSystemContract, RenameNewReplacesNothing) {
  FileSystem& files = *files_;
  put(files, "new", "new content");
  put(files, "taken", "kept");
  EXPECT_EQ(files.rename_new("new", "taken").code(), Code::kExists);
  EXPECT_EQ(content_of(files, "taken"), "kept");
  EXPECT_EQ(content_of(files, "new"), "new content");
  EXPECT_TRUE(files.rename_new("new", "free").ok());
  EXPECT_EQ(content_of(files, "free"), "new content");
  EXPECT_FALSE(files.exists("new"));
}

TEST_P(FileSystemContract, LinkNewIsASecondNameOfTheFile) {
  FileSystem& files = *files_;
  put(files, "file", "content");
  put(files, "taken", "kept");
  EXPECT_EQ(files.link_new("file", "taken").code(), Code::kExists);
  EXPECT_EQ(content_of(files, "taken"), "kept");
  // From here the file has two names, and same_file() has to recognise that from the two stat
  // results.
  ASSERT_TRUE(files.link_new("file", "second").ok());
  platform::FileInfo a, b;
  ASSERT_TRUE(files.stat("file", a).ok());
  ASSERT_TRUE(files.stat("second", b).ok());
  EXPECT_TRUE(a.same_file(b));
  // The first name replaced by a rename: the second keeps the old file.
  put(files, "replacement", "other");
  // Rename gives the name "file" to another file; it must not write into the old one, or "second"
  // would change as well.
  ASSERT_TRUE(files.rename("replacement", "file").ok());
  EXPECT_EQ(content_of(files, "second"), "content");
  EXPECT_EQ(content_of(files, "file"), "other");
}

// Follows the whole course of replacing a file: write beside it, close, then rename over it. Two
// temporaries for one name are open at once, so the choice of name must avoid those already taken.
TEST_P(FileSystemContract, TemporariesAreNewFilesBesideTheName) {
  FileSystem& files = *files_;
  put(files, "GAME.CON", "old");
  FilePtr first, second;
  std::string a, b;
  ASSERT_TRUE(files.create_temporary("GAME.CON", 0644, first, a).ok());
  ASSERT_TRUE(files.create_temporary("GAME.CON", 0644, second, b).ok());
  EXPECT_NE(a, b);
  EXPECT_NE(a, "GAME.CON");
  EXPECT_EQ(a.find('/'), std::string::npos) << a;  // in the same directory
  EXPECT_EQ(a[0], '.') << "a temporary is hidden: " << a;
  ASSERT_TRUE(first->write("new", 3).ok());
  ASSERT_TRUE(first->close().ok());
  // Until the rename, readers of the real name still get the old content.
  EXPECT_EQ(content_of(files, "GAME.CON"), "old");
  ASSERT_TRUE(files.rename(a, "GAME.CON").ok());
  EXPECT_EQ(content_of(files, "GAME.CON"), "new");
  // Dropping the handle closes the file but doesn't delete it: the remove below must still find
  // it.
  second.reset();
  ASSERT_TRUE(files.remove(b).ok());
  EXPECT_EQ(names(), std::vector<std::string>{"GAME.CON"});
}

TEST_P(FileSystemContract, TemporariesGoInTheDirectoryOfTheName) {
  FileSystem& files = *files_;
  // Takes the full path on disk, while the file system's own calls take names relative to its
  // root, hence "game/NEW.DAT" next.
  GetParam().make_directory(files, temp_.path() + "/game");
  FilePtr file;
  std::string name;
  ASSERT_TRUE(files.create_temporary("game/NEW.DAT", 0644, file, name).ok());
  EXPECT_EQ(name.rfind("game/", 0), 0u) << name;
  file.reset();
  EXPECT_TRUE(files.remove(name).ok());
  // The missing directory is reported, not created.
  EXPECT_EQ(files.create_temporary("missing/NEW.DAT", 0644, file, name).code(), Code::kPathNotFound);
}

TEST_P(FileSystemContract, OneProcessAtATimeHoldsADirectory) {
  FileSystem& files = *files_;
  // Taken before locking, so that a lock file left in the directory would show as a difference.
  const std::vector<std::string> before = names();
  platform::LockPtr held;
  ASSERT_TRUE(files.lock_directory("", held).ok());
  EXPECT_EQ(names(), before) << "a lock leaves nothing on disk";
  std::unique_ptr<FileSystem> other_view;
  FileSystem* other = &files;
  if (GetParam().separate_views) {
    // Both instances live in this one process, so the lock must conflict between instances and not
    // just between processes.
    other_view = GetParam().make(temp_.path());
    other = other_view.get();
  }
  platform::LockPtr second;
  EXPECT_EQ(other->lock_directory("", second).code(), Code::kLocked);
  // Letting go of the LockPtr is the release; there is no separate unlock call.
  held.reset();
  EXPECT_TRUE(other->lock_directory("", second).ok());
}

const Subject kSubjects[] = {
    {test_support::kHostName, [](const std::string& root) { return test_support::make_host_file_system(root); },
     [](FileSystem&, const std::string& path) { fs::create_directory(path); }, true},
    {"memory", [](const std::string&) { return std::make_unique<test_support::MemoryFileSystem>(); },
     [](FileSystem& files, const std::string& path) {
       static_cast<test_support::MemoryFileSystem&>(files).make_directory(fs::path(path).filename().string());
     },
     false},
};

// The titles replace the default index, giving names that end in /posix or /memory.
INSTANTIATE_TEST_SUITE_P(Hosts, FileSystemContract, testing::ValuesIn(kSubjects),
                         [](const testing::TestParamInfo<Subject>& info) { return std::string(info.param.title); });

}  // namespace
