// The host layer's own rules: names, attributes, error codes, search order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/dos.h"
#include "installer/dos_test_support.h"

namespace {

using namespace test_support;

// The services are one shared object, but each test starts in an empty directory of its own, so
// relative names cannot meet another test's files.
class PosixLayer : public InTempDir {
 protected:
  dos::Services& dos_ = dos::posix_services();
};

// Names are asked for in another case and with a trailing slash as well, since both must reach the
// same entry. The last two rows tell a missing file from a missing directory.
TEST_F(PosixLayer, AttributesAndErrorCodesByName) {
  write_file("plain.art", "x");
  write_file(".hidden", "x");
  write_file("locked.txt", "x");
  // No owner write bit is left, which is what makes the file read-only to DOS.
  fs::permissions("locked.txt", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory("sub");
  struct Case {
    const char* name;
    int code;
    uint8_t attributes;
  };
  const Case cases[] = {
      {"plain.art", 0, dos::kArchive},
      {"PLAIN.ART", 0, dos::kArchive},
      {".hidden", 0, dos::kArchive | dos::kHidden},
      {"locked.txt", 0, dos::kArchive | dos::kReadOnly},
      {"sub", 0, dos::kDirectory},
      {"SUB/", 0, dos::kDirectory},
      {"missing", platform::kDosFileNotFound, 0},
      {"nowhere/missing", platform::kDosPathNotFound, 0},
  };
  for (const Case& c : cases) {
    uint8_t attributes = 0;
    EXPECT_EQ(dos_.files.get_attributes(c.name, attributes), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(attributes, c.attributes) << c.name;
    }
  }
}

TEST_F(PosixLayer, OpenAndCreateRefusals) {
  fs::create_directory("sub");
  write_file("locked.txt", "keep");
  fs::permissions("locked.txt", fs::perms::owner_read);
  // Stays unset throughout: a refused open or create hands out no handle, so there is nothing to
  // close.
  dos::Handle h;
  EXPECT_EQ(dos_.files.open_read("sub", h), platform::kDosAccessDenied);
  EXPECT_EQ(dos_.files.open_read("missing", h), platform::kDosFileNotFound);
  EXPECT_EQ(dos_.files.open_read("nowhere/missing", h), platform::kDosPathNotFound);
  EXPECT_EQ(dos_.files.create("sub", 0, h), platform::kDosAccessDenied);
  EXPECT_EQ(dos_.files.create("nowhere/new", 0, h), platform::kDosPathNotFound);
  // Refused for root too: a read-only file is never emptied.
  EXPECT_EQ(dos_.files.create("LOCKED.TXT", 0, h), platform::kDosAccessDenied);
  // The refusal has to come before the open, whose O_TRUNC would already have emptied the file.
  EXPECT_EQ(read_file("locked.txt"), "keep");
}

// A file where a directory should be is a path that is not there (3), as
// DOS has it, even though that file itself exists.
TEST_F(PosixLayer, PathThroughARegularFileIsPathNotFound) {
  write_file("afile", "kept");
  uint8_t attributes = 0;
  dos::Handle h;
  dos::FileIdentity identity;
  // The second path needs the case of "AFILE" resolved first; in the third even the parent,
  // "afile/sub", does not exist.
  for (const char* path : {"afile/sub", "AFILE/sub", "afile/sub/deeper"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(dos_.files.get_attributes(path, attributes), platform::kDosPathNotFound);
    EXPECT_EQ(dos_.files.open_read(path, h), platform::kDosPathNotFound);
    EXPECT_EQ(dos_.files.create(path, 0, h), platform::kDosPathNotFound);
    EXPECT_EQ(dos_.files.create_new(path, 0, h), platform::kDosPathNotFound);
    EXPECT_EQ(dos_.files.get_identity(path, identity), platform::kDosPathNotFound);
    EXPECT_EQ(dos_.loader.execute(path, "/c X"), platform::kDosPathNotFound);
  }
  EXPECT_EQ(read_file("afile"), "kept");
  // Neither create nor create_new may have left an entry behind.
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"afile"});
}

TEST_F(PosixLayer, CreateNewTouchesNothingThatIsThere) {
  write_file("tiles012.000", "kept");
  fs::create_directory("sub");
  // The target is missing, so stat would report nothing there; the link itself must still count as
  // taken.
  fs::create_symlink("nowhere", "dangling");
  dos::Handle h;
  EXPECT_EQ(dos_.files.create_new("tiles012.000", 0, h), dos::kFileExists);
  EXPECT_EQ(dos_.files.create_new("TILES012.000", 0, h), dos::kFileExists);  // a case variant counts
  EXPECT_EQ(dos_.files.create_new("dangling", 0, h), dos::kFileExists);
  EXPECT_EQ(dos_.files.create_new("SUB", 0, h), platform::kDosAccessDenied);
  EXPECT_EQ(dos_.files.create_new("nowhere/new", 0, h), platform::kDosPathNotFound);
  EXPECT_EQ(read_file("tiles012.000"), "kept");
  // A create that followed the dangling link would have made this file.
  EXPECT_FALSE(fs::exists("nowhere"));

  // No variant of this name exists, so the file is made with the capitals as given.
  ASSERT_EQ(dos_.files.create_new("TILES012.001", 0755, h), 0);
  EXPECT_EQ(dos_.files.close(h), 0);
  EXPECT_EQ(list_dir("."), (std::vector<std::string>{"TILES012.001", "dangling", "sub", "tiles012.000"}));
  // Just the owner's bit is checked, because the umask may take the others away.
  EXPECT_EQ(mode("TILES012.001") & 0100, 0100u);
}

TEST_F(PosixLayer, CreatedFileReplacesCaseVariantUnderItsOwnName) {
  write_file("tiles012.000", "old");
  // Mode 0700; create with no execute bits must bring it to 0600.
  fs::permissions("tiles012.000", fs::perms::owner_all);  // executable before
  dos::Handle h;
  ASSERT_EQ(dos_.files.create("TILES012.000", 0, h), 0);
  size_t done = 0;
  EXPECT_EQ(dos_.files.write(h, "new", 3, done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(dos_.files.close(h), 0);
  // The existing file is written to and keeps its lower-case spelling; no second entry appears.
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"tiles012.000"});
  EXPECT_EQ(read_file("tiles012.000"), "new");
  EXPECT_EQ(mode("tiles012.000") & 0111, 0u);  // the execute bits that create was given
}

// A directory that may be searched but not listed: a variant of the name could
// be there unseen, so nothing is created beside it.  Root lists any directory,
// so as root the check runs in a child that has given up root.
TEST_F(PosixLayer, NothingIsCreatedWhereAVariantCouldBeUnseen) {
  fs::create_directory("game");
  write_file("game/tiles012.000", "kept");
  write_file("game/game.con", "old");
  ::chmod("game", ::geteuid() == 0 ? 0733 : 0300);
  // Others may pass through the scratch directory but not list it, and 0733 on "game" lets them
  // search and write there without listing. The child needs both once it is no longer root.
  if (::geteuid() == 0) ::chmod(".", 0711);  // the scratch directory is root's own
  // Giving up root cannot be undone, so a child does it and the parent stays able to restore the
  // modes.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 90 lies outside the 0 to 7 of the check bits, so a failed setuid shows as itself.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(90);
    dos::Handle h;
    // A failed expectation in the child would not reach the parent's test result, so each check
    // that holds sets one bit and the exit status carries them.
    int codes = 0;
    if (dos_.files.create_new("game/TILES012.000", 0, h) == platform::kDosAccessDenied) codes |= 1;
    if (dos_.files.create("game/GAME.CON", 0, h) == platform::kDosAccessDenied) codes |= 2;
    // The exact spelling needs no listing.
    if (dos_.files.create_new("game/tiles012.000", 0, h) == dos::kFileExists) codes |= 4;
    ::_exit(codes);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod("game", 0755);
  ASSERT_TRUE(WIFEXITED(status));
  // All three bits, 1 + 2 + 4; a 5 would mean that the create of "game/GAME.CON" was not refused
  // as expected.
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // Listing works again because the mode was restored just above.
  EXPECT_EQ(list_dir("game"), (std::vector<std::string>{"game.con", "tiles012.000"}));
  EXPECT_EQ(read_file("game/game.con"), "old");
}

TEST_F(PosixLayer, SearchInByteOrderUnderTheMask) {
  for (const char* n : {"b.art", "B.ART", "a.ART", ".h.art", "x.txt"}) write_file(n, "x");
  fs::create_directory("d.art");
  // Collects names until a call returns a code other than 0, so a failed search and one without
  // matches both give an empty list.
  auto all = [&](uint8_t mask, const std::string& pattern) {
    std::vector<std::string> names;
    dos::FindData data;
    for (int code = dos_.search.find_first(pattern, mask, data); code == 0; code = dos_.search.find_next(data)) {
      names.push_back(data.name);
    }
    return names;
  };
  // Byte order puts "." (0x2E) before "B" (0x42), and capitals before "a" (0x61).
  EXPECT_EQ(all(dos::kAnyEntry, "*.ART"), (std::vector<std::string>{".h.art", "B.ART", "a.ART", "b.art", "d.art"}));
  // Mask 0 drops the hidden ".h.art" and the directory "d.art".
  EXPECT_EQ(all(0, "*.art"), (std::vector<std::string>{"B.ART", "a.ART", "b.art"}));
  EXPECT_EQ(all(dos::kAnyEntry, "*.*").size(), 6u);  // never "." or ".."
  dos::FindData data;
  // A directory without a match and a directory that is missing give different codes.
  EXPECT_EQ(dos_.search.find_first("*.DFF", dos::kAnyEntry, data), dos::kNoMoreFiles);
  EXPECT_EQ(dos_.search.find_first("nowhere/*.*", dos::kAnyEntry, data), platform::kDosPathNotFound);
  // data still comes from the failed searches; find_first clears it before use. A pattern without
  // wildcards finds the entry in whatever case, and the name comes back as it is on disk.
  ASSERT_EQ(dos_.search.find_first("D.ART", dos::kAnyEntry, data), 0);
  EXPECT_EQ(data.name, "d.art");
  EXPECT_EQ(data.attributes, dos::kDirectory);
}

TEST_F(PosixLayer, ChangeDirectoryIgnoresCase) {
  fs::create_directories("Games/Duke");
  EXPECT_EQ(dos_.directory.change_directory("GAMES/DUKE"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "Games/Duke");
  EXPECT_EQ(dos_.directory.change_directory("missing"), platform::kDosPathNotFound);
  EXPECT_EQ(dos_.directory.change_directory(""), platform::kDosPathNotFound);
  // A failed change leaves the current directory where it was.
  EXPECT_EQ(fs::current_path(), root_ / "Games/Duke");
}

TEST_F(PosixLayer, LoaderFailuresAreDosCodes) {
  // Executable, but neither a binary nor a script with "#!", so the system refuses its format.
  // "plain.com" has the same text without execute permission and fails earlier, with access
  // denied.
  write_file("text.com", "not a program\n");
  fs::permissions("text.com", fs::perms::owner_all);
  write_file("plain.com", "not a program\n");
  fs::create_directory("dir.com");
  EXPECT_EQ(dos_.loader.execute("missing.com", "/c X"), platform::kDosFileNotFound);
  EXPECT_EQ(dos_.loader.execute("nowhere/command.com", "/c X"), platform::kDosPathNotFound);
  EXPECT_EQ(dos_.loader.execute("TEXT.COM", "/c X"), platform::kDosInvalidFormat);
  EXPECT_EQ(dos_.loader.execute("plain.com", "/c X"), platform::kDosAccessDenied);
  EXPECT_EQ(dos_.loader.execute("dir.com", "/c X"), platform::kDosAccessDenied);
}

// Calls are counted from 1, so the second fails and the third works again. "/" exists on any POSIX
// system, which leaves the plan as the one cause of failure.
TEST(FaultPlan, FailsTheNthCallOfAnOperationOnly) {
  dos::FaultyServices faulty(dos::posix_services());
  faulty.plan.fail(dos::Op::get_attributes, 2, platform::kDosDriveNotReady);
  uint8_t a;
  EXPECT_EQ(faulty.services().files.get_attributes("/", a), 0);
  EXPECT_EQ(faulty.services().files.get_attributes("/", a), platform::kDosDriveNotReady);
  EXPECT_EQ(faulty.services().files.get_attributes("/", a), 0);
  // The call that was made to fail is counted too, and each operation has its own count.
  EXPECT_EQ(faulty.plan.calls(dos::Op::get_attributes), 3);
  EXPECT_EQ(faulty.plan.calls(dos::Op::open_read), 0);
}

}  // namespace
