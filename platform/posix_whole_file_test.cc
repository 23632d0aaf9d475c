// What only the POSIX host has of the promises of whole_file_contract_test.cc:
// links of its own, entries of every kind that a name can be taken by, and
// the signal handlers' removal of temporaries.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/case_folding.h"
#include "platform/posix_file_system.h"
#include "testing/deep_directory.h"
#include "testing/file_contents.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Code;
using platform::FilePtr;
using platform::FileSystem;

using test_support::content_of;
using test_support::put;

class PosixContract : public testing::Test {
 protected:
  std::string at(const std::string& name) const { return temp_.path() + "/" + name; }
  test_support::TempDir temp_;
  platform::PosixFileSystem files_{temp_.path()};
};

TEST_F(PosixContract, ANameTakenByAnyEntryIsTaken) {
  put(files_, "new", "new content");
  put(files_, "file", "content");
  fs::create_symlink("nowhere", at("dangling"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  fs::create_directory(at("dir"));
  for (const char* taken : {"file", "dangling", "fifo", "dir"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(files_.rename_new("new", taken).code(), Code::kExists);
    EXPECT_EQ(files_.link_new("file", taken).code(), Code::kExists);
  }
  EXPECT_TRUE(fs::is_symlink(at("dangling")));
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
  EXPECT_TRUE(fs::is_empty(at("dir")));
  EXPECT_EQ(content_of(files_, "new"), "new content");
}

TEST_F(PosixContract, StatEntryTellsALinkFromItsFile) {
  put(files_, "file", "content");
  fs::create_symlink("file", at("link"));
  platform::FileInfo entry, through;
  ASSERT_TRUE(files_.stat_entry("link", entry).ok());
  ASSERT_TRUE(files_.stat("link", through).ok());
  EXPECT_EQ(entry.kind, platform::EntryKind::kOther);
  EXPECT_EQ(through.kind, platform::EntryKind::kFile);
  ASSERT_TRUE(files_.stat_entry("file", entry).ok());
  EXPECT_EQ(entry.kind, platform::EntryKind::kFile);
}

// A rename replaces a link, not what it points to.
TEST_F(PosixContract, RenameReplacesALinkItself) {
  put(files_, "victim", "must stay");
  fs::create_symlink("victim", at("link"));
  put(files_, "new", "new content");
  ASSERT_TRUE(files_.rename("new", "link").ok());
  EXPECT_FALSE(fs::is_symlink(at("link")));
  EXPECT_EQ(content_of(files_, "link"), "new content");
  EXPECT_EQ(content_of(files_, "victim"), "must stay");
}

TEST_F(PosixContract, TemporariesOfTheRunAreRemovedOnASignalUnlessPlaced) {
  FilePtr pending, placed;
  std::string pending_name, placed_name;
  ASSERT_TRUE(files_.create_temporary("A.DAT", 0644, pending, pending_name).ok());
  ASSERT_TRUE(files_.create_temporary("B.DAT", 0644, placed, placed_name).ok());
  placed.reset();
  ASSERT_TRUE(files_.rename(placed_name, "B.DAT").ok());
  platform::remove_temporaries();
  EXPECT_FALSE(fs::exists(at(pending_name)));
  EXPECT_TRUE(fs::exists(at("B.DAT")));
  // Through the letter-case rules: the directory as it is spelled on disk.
  fs::create_directory(at("game"));
  platform::CaseFoldingFileSystem folding(files_);
  FilePtr file;
  std::string name;
  ASSERT_TRUE(folding.create_temporary("GAME/NEW.DAT", 0644, file, name).ok());
  EXPECT_EQ(name.rfind("game/", 0), 0u) << name;
  platform::remove_temporaries();
  EXPECT_TRUE(fs::is_empty(at("game")));
}

// In a directory deeper than PATH_MAX, reached a step at a time as a
// program may be, a temporary whose full path no call takes is removed on a
// signal too, whatever the current directory has become meanwhile.
TEST_F(PosixContract, TemporariesBeyondPathMaxAreRemovedOnASignal) {
  test_support::DeepDirectory deep(temp_.path());
  ASSERT_TRUE(deep.entered());
  platform::PosixFileSystem here;
  FilePtr file;
  std::string name;
  ASSERT_TRUE(here.create_temporary("A.DAT", 0644, file, name).ok());
  file.reset();
  ASSERT_EQ(::access(name.c_str(), F_OK), 0);
  // From the directory above, where the temporary's relative name means
  // nothing.
  ASSERT_EQ(::chdir(".."), 0);
  platform::remove_temporaries();
  ASSERT_EQ(::chdir(deep.step().c_str()), 0);
  EXPECT_NE(::access(name.c_str(), F_OK), 0) << "the temporary was left";
}

}  // namespace

namespace {

// A name taken by an entry that is not the run's (a leftover of an earlier
// process that had our id) is passed over, and the next one is held.
TEST_F(PosixContract, ATakenTemporaryNameIsPassedOverAndTheNextHeld) {
  FilePtr first, second;
  std::string taken, name;
  ASSERT_TRUE(files_.create_temporary("A.DAT", 0644, first, taken).ok());
  first.reset();
  ASSERT_TRUE(files_.remove(taken).ok());
  const std::string prefix = taken.substr(0, taken.rfind('-') + 1);
  const std::string next = prefix + std::to_string(std::stoi(taken.substr(prefix.size())) + 1);
  put(files_, next, "not the run's");
  ASSERT_TRUE(files_.create_temporary("A.DAT", 0644, second, name).ok());
  EXPECT_NE(name, next);
  EXPECT_TRUE(platform::holds_temporary(name));
  EXPECT_FALSE(platform::holds_temporary(next));
  second.reset();
  platform::remove_temporaries();
  EXPECT_FALSE(fs::exists(at(name)));
  EXPECT_EQ(content_of(files_, next), "not the run's");
}

}  // namespace
