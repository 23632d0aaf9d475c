// The POSIX host as the installer sees it: names, attributes, the DOS error
// codes of its failures, how destinations are made, search order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/copy_file.h"
#include "installer/dos_error_code.h"
#include "installer/posix_host.h"
#include "testing/faulty_host.h"
#include "testing/files.h"
#include "testing/in_temp_dir.h"

namespace {

using namespace installer;
using namespace test_support;
namespace fs = std::filesystem;
using platform::FilePtr;

class PosixLayer : public InTempDir {
 protected:
  int stat_code(const std::string& name, platform::FileInfo& info) { return dos_error_code(host_.files.stat(name, info)); }
  int open_code(const std::string& name) {
    FilePtr file;
    return dos_error_code(host_.files.open_read(name, file));
  }
  void SetUp() override {
    InTempDir::SetUp();
    // Readable by anyone, for a check that gives up root.
    fs::permissions(sources_.path(), static_cast<fs::perms>(0755));
    for (unsigned bits : {0644u, 0755u}) {
      const fs::path source = source_with(bits & 0111);
      write_file(source, "new");
      fs::permissions(source, static_cast<fs::perms>(bits));
    }
  }
  fs::path source_with(unsigned execute_bits) const {
    return fs::path(sources_.path()) / (execute_bits ? "program" : "plain");
  }
  // The code of making `name` as the copy makes its destination, from a
  // source (outside the scratch directory) with `execute_bits` 0 or 0111; 0
  // when made.
  int create_code(const std::string& name, Existing existing, unsigned execute_bits = 0) {
    // As if the file there had been saved.
    Replacing replacing;
    host_.files.stat_entry(name, replacing.saved);
    Outcome outcome = copy_file(host_.files, source_with(execute_bits).string(), name, existing, replacing);
    return outcome.kind == Outcome::Kind::kRuntimeError ? outcome.status : 0;
  }
  TempDir sources_;
  int run_code(const std::string& program) {
    int exit_status = 0;
    return dos_error_code(host_.programs.run(program, "/c X", exit_status));
  }
  PosixHost host_;
};

TEST_F(PosixLayer, AttributesAndErrorCodesByName) {
  write_file("plain.art", "x");
  write_file(".hidden", "x");
  write_file("locked.txt", "x");
  // No write bit is left, which is what has to show as the read-only attribute.
  fs::permissions("locked.txt", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory("sub");
  struct Case {
    const char* name;
    int code;
    uint8_t attributes;
  };
  // The failure codes depend on which part is absent: "missing" would lie in a directory that
  // exists, so the file is not found; for "nowhere/missing" the directory itself is absent, so the
  // path is not found.
  const Case cases[] = {
      {"plain.art", 0, platform::kArchive},
      {"PLAIN.ART", 0, platform::kArchive},
      {".hidden", 0, platform::kArchive | platform::kHidden},
      {"locked.txt", 0, platform::kArchive | platform::kReadOnly},
      {"sub", 0, platform::kDirectory},
      {"SUB/", 0, platform::kDirectory},
      {"missing", kDosFileNotFound, 0},
      {"nowhere/missing", kDosPathNotFound, 0},
  };
  for (const Case& c : cases) {
    platform::FileInfo info;
    EXPECT_EQ(stat_code(c.name, info), c.code) << c.name;
    // After a failed stat the attributes are not compared; the 0 in those rows is a filler.
    if (c.code == 0) {
      EXPECT_EQ(info.attributes, c.attributes) << c.name;
    }
  }
}

TEST_F(PosixLayer, OpenAndCreateRefusals) {
  fs::create_directory("sub");
  write_file("locked.txt", "keep");
  fs::permissions("locked.txt", fs::perms::owner_read);
  EXPECT_EQ(open_code("sub"), kDosAccessDenied);
  EXPECT_EQ(open_code("missing"), kDosFileNotFound);
  EXPECT_EQ(open_code("nowhere/missing"), kDosPathNotFound);
  // A directory is refused as a destination even where replacing is allowed.
  EXPECT_EQ(create_code("sub", Existing::replace), kDosAccessDenied);
  EXPECT_EQ(create_code("nowhere/new", Existing::replace), kDosPathNotFound);
  // Refused for root too: a read-only file is never emptied.
  EXPECT_EQ(create_code("LOCKED.TXT", Existing::replace), kDosAccessDenied);
  // The code alone would not show a file that was emptied before the refusal, so the text is
  // checked as well.
  EXPECT_EQ(read_file("locked.txt"), "keep");
}

// A file where a directory should be is a path that is not there (3), as
// DOS has it, even though that file itself exists.
TEST_F(PosixLayer, PathThroughARegularFileIsPathNotFound) {
  write_file("afile", "kept");
  // The paths go through the file by its own spelling, by a case variant, and to a name two levels
  // below it.
  for (const char* path : {"afile/sub", "AFILE/sub", "afile/sub/deeper"}) {
    SCOPED_TRACE(path);
    platform::FileInfo info;
    EXPECT_EQ(stat_code(path, info), kDosPathNotFound);
    EXPECT_EQ(open_code(path), kDosPathNotFound);
    EXPECT_EQ(create_code(path, Existing::replace), kDosPathNotFound);
    EXPECT_EQ(create_code(path, Existing::keep), kDosPathNotFound);
    EXPECT_EQ(run_code(path), kDosPathNotFound);
  }
  // The refused copies must leave no trace: the file keeps its text and no second entry appears.
  EXPECT_EQ(read_file("afile"), "kept");
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"afile"});
}

TEST_F(PosixLayer, CreateNewTouchesNothingThatIsThere) {
  write_file("tiles012.000", "kept");
  fs::create_directory("sub");
  // A link without a target still occupies its name. Creating through it would make "nowhere",
  // which the check further down rules out.
  fs::create_symlink("nowhere", "dangling");
  fs::create_directory_symlink("sub", "link.000");
  EXPECT_EQ(create_code("tiles012.000", Existing::keep), kDosFileExists);
  EXPECT_EQ(create_code("TILES012.000", Existing::keep), kDosFileExists);  // a case variant counts
  EXPECT_EQ(create_code("dangling", Existing::keep), kDosFileExists);
  EXPECT_EQ(create_code("LINK.000", Existing::keep), kDosFileExists);  // a link, even to a directory
  // The directory itself gives access denied, where the link to it gives file exists.
  EXPECT_EQ(create_code("SUB", Existing::keep), kDosAccessDenied);
  EXPECT_EQ(create_code("nowhere/new", Existing::keep), kDosPathNotFound);
  EXPECT_EQ(read_file("tiles012.000"), "kept");
  EXPECT_FALSE(fs::exists("nowhere"));

  // This name differs from tiles012.000 in more than case, so it is free, and the copy is made
  // from the executable source.
  EXPECT_EQ(create_code("TILES012.001", Existing::keep, 0111), 0);
  // In byte order upper case sorts before lower case, so the new file leads the list.
  EXPECT_EQ(list_dir("."), (std::vector<std::string>{"TILES012.001", "dangling", "link.000", "sub", "tiles012.000"}));
  EXPECT_EQ(mode("TILES012.001") & 0100, 0100u);
}

TEST_F(PosixLayer, CreatedFileReplacesCaseVariantUnderItsOwnName) {
  write_file("tiles012.000", "old");
  // The mode is 0700 before the copy, so the last check can tell a file that kept its old bits
  // from one that took those of the plain source.
  fs::permissions("tiles012.000", fs::perms::owner_all);  // executable before
  EXPECT_EQ(create_code("TILES012.000", Existing::replace), 0);
  // The copy was asked for the upper-case name, yet the entry keeps the spelling it had and no
  // second one appears beside it.
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"tiles012.000"});
  EXPECT_EQ(read_file("tiles012.000"), "new");
  EXPECT_EQ(mode("tiles012.000") & 0111, 0u);  // the execute bits that the copy gave
}

// A directory that may be searched but not listed: a variant of the name could
// be there unseen, so nothing is created beside it.  Root lists any directory,
// so as root the check runs in a child that has given up root.
TEST_F(PosixLayer, NothingIsCreatedWhereAVariantCouldBeUnseen) {
  // The mode given to this directory below allows writing and searching but not reading. For an
  // ordinary owner that is 0300; when root made it, the child is neither owner nor, as a rule, in
  // the group, so the 3 has to stand in the last digit too: 0733.
  fs::create_directory("game");
  write_file("game/tiles012.000", "kept");
  write_file("game/game.con", "old");
  ::chmod("game", ::geteuid() == 0 ? 0733 : 0300);
  // Without search permission here, the child could not reach "game" at all, and its codes would
  // say nothing about listing.
  if (::geteuid() == 0) ::chmod(".", 0711);  // the scratch directory is root's own
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A child that cannot give up root leaves with 90, not the expected 7, so the test fails
    // instead of running its checks as root.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(90);
    // A failed expectation in the child would not reach the parent's result, so each check that
    // holds sets one bit: 1 + 2 + 4 = 7 when all three do. A status of 5 would mean that the
    // replacing copy was not refused as it should be.
    int codes = 0;
    if (create_code("game/TILES012.000", Existing::keep) == kDosAccessDenied) codes |= 1;
    if (create_code("game/GAME.CON", Existing::replace) == kDosAccessDenied) codes |= 2;
    // The exact spelling needs no listing.
    if (create_code("game/tiles012.000", Existing::keep) == kDosFileExists) codes |= 4;
    ::_exit(codes);
  }
  // Only the parent gets here. The child left through _exit, which runs no destructors, so the
  // fixture is torn down once.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod("game", 0755);
  // Asserted only after the mode is back to 0755, so that a child that died does not leave a
  // directory that cannot be listed. The listing below needs the read permission too.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(list_dir("game"), (std::vector<std::string>{"game.con", "tiles012.000"}));
  EXPECT_EQ(read_file("game/game.con"), "old");
}

TEST_F(PosixLayer, SearchInByteOrderUnderTheMask) {
  // b.art and B.ART lie side by side, so the scratch directory has to be on a file system that
  // tells case apart.
  for (const char* n : {"b.art", "B.ART", "a.ART", ".h.art", "x.txt"}) write_file(n, "x");
  fs::create_directory("d.art");
  platform::DirectorySearch& search = host_.search;
  // Gathers the names in the order of the search. The loop ends at any failure, not just at the
  // end of the matches, so the codes are checked separately below.
  auto all = [&](uint8_t mask, const std::string& pattern) {
    std::vector<std::string> names;
    platform::FindData data;
    for (platform::Status s = search.find_first(pattern, mask, data); s.ok(); s = search.find_next(data)) {
      names.push_back(data.name);
    }
    return names;
  };
  // The pattern ignores case but the order does not: the dot comes before the letters, and "B.ART"
  // before "a.ART".
  EXPECT_EQ(all(platform::kAnyEntry, "*.ART"),
            (std::vector<std::string>{".h.art", "B.ART", "a.ART", "b.art", "d.art"}));
  // With mask 0 the hidden .h.art and the directory d.art drop out; ordinary files stay, although
  // they carry the archive attribute.
  EXPECT_EQ(all(0, "*.art"), (std::vector<std::string>{"B.ART", "a.ART", "b.art"}));
  // Five files and d.art make six; the two dot entries would make it eight.
  EXPECT_EQ(all(platform::kAnyEntry, "*.*").size(), 6u);  // never "." or ".."
  platform::FindData data;
  // No match in a directory that exists is "no more files"; a directory that is absent is "path
  // not found".
  EXPECT_EQ(dos_error_code(search.find_first("*.DFF", platform::kAnyEntry, data)), kDosNoMoreFiles);
  EXPECT_EQ(dos_error_code(search.find_first("nowhere/*.*", platform::kAnyEntry, data)), kDosPathNotFound);
  // A pattern without wildcards goes through the search too, and the entry comes back under its
  // real spelling.
  ASSERT_TRUE(search.find_first("D.ART", platform::kAnyEntry, data).ok());
  EXPECT_EQ(data.name, "d.art");
  EXPECT_EQ(data.attributes, platform::kDirectory);
}

TEST_F(PosixLayer, ChangeDirectoryIgnoresCase) {
  fs::create_directories("Games/Duke");
  EXPECT_EQ(dos_error_code(host_.files.change_directory("GAMES/DUKE")), 0);
  // The current directory shows the spelling on disk, not the one that was asked for.
  EXPECT_EQ(fs::current_path(), root_ / "Games/Duke");
  // An absent last part is "path not found" here, while stat and open call it "file not found".
  EXPECT_EQ(dos_error_code(host_.files.change_directory("missing")), kDosPathNotFound);
  EXPECT_EQ(dos_error_code(host_.files.change_directory("")), kDosPathNotFound);
  // Failed changes leave the process where the successful one put it.
  EXPECT_EQ(fs::current_path(), root_ / "Games/Duke");
}

TEST_F(PosixLayer, LoaderFailuresAreDosCodes) {
  // text.com and plain.com hold the same text. The first has the execute bit, so the attempt gets
  // as far as its format; the second lacks it and is denied before that.
  write_file("text.com", "not a program\n");
  fs::permissions("text.com", fs::perms::owner_all);
  write_file("plain.com", "not a program\n");
  fs::create_directory("dir.com");
  EXPECT_EQ(run_code("missing.com"), kDosFileNotFound);
  EXPECT_EQ(run_code("nowhere/command.com"), kDosPathNotFound);
  // The case variant has to be resolved first, or the code would be "file not found".
  EXPECT_EQ(run_code("TEXT.COM"), kDosInvalidFormat);
  EXPECT_EQ(run_code("plain.com"), kDosAccessDenied);
  // A directory's execute bits only mean that it may be searched, so it is denied like a file that
  // is not executable.
  EXPECT_EQ(run_code("dir.com"), kDosAccessDenied);
}

// Every category of the host layer has its DOS code.
TEST(DosErrorCode, OneCodePerCategory) {
  using platform::Code;
  const std::pair<Code, int> cases[] = {
      {Code::kOk, 0},
      {Code::kNotFound, kDosFileNotFound},
      {Code::kPathNotFound, kDosPathNotFound},
      {Code::kTooManyOpenFiles, kDosTooManyOpenFiles},
      {Code::kAccessDenied, kDosAccessDenied},
      {Code::kNoMemory, kDosNotEnoughMemory},
      {Code::kBadFormat, kDosInvalidFormat},
      {Code::kNoDevice, kDosInvalidDrive},
      {Code::kNoMoreFiles, kDosNoMoreFiles},
      {Code::kExists, kDosFileExists},
      {Code::kNoSpace, kDosDiskWriteError},
      {Code::kWriteProtected, kDosWriteProtected},
      {Code::kNotReady, kDosDriveNotReady},
      {Code::kEndOfFile, kDosGeneralFailure},
      {Code::kNotSupported, kDosInvalidFunction},
      {Code::kLocked, kDosLockViolation},
      {Code::kFailure, kDosGeneralFailure},
  };
  // The mapping cannot be turned round: kEndOfFile and kFailure, for instance, share the general
  // failure code.
  for (const auto& [code, dos] : cases) EXPECT_EQ(dos_error_code(code), dos) << static_cast<int>(code);
}

TEST(FaultPlan, FailsTheNthCallOfAnOperationOnly) {
  PosixHost posix;
  FaultyHost faulty(posix.host());
  // Calls are counted from 1 and for each operation apart, so the first and third stat reach the
  // real host.
  faulty.plan.fail(platform::Op::kStat, 2, platform::Code::kNotReady);
  platform::Host host = faulty.host();
  platform::FileInfo info;
  EXPECT_EQ(dos_error_code(host.files.stat("/", info)), 0);
  EXPECT_EQ(dos_error_code(host.files.stat("/", info)), kDosDriveNotReady);
  EXPECT_EQ(dos_error_code(host.files.stat("/", info)), 0);
  // The call that was made to fail counts as well.
  EXPECT_EQ(faulty.plan.calls(platform::Op::kStat), 3);
  EXPECT_EQ(faulty.plan.calls(platform::Op::kOpenRead), 0);
}

// A host without a thing fails every call of it, and that is no fault that
// fired; an injected fault of the same call still is.
TEST(FaultPlan, FailAllIsAHostWithoutTheThing) {
  PosixHost posix;
  FaultyHost faulty(posix.host());
  faulty.plan.fail_all(platform::Op::kLinkNew, platform::Code::kNotSupported);
  // On its own call the single fault outranks the blanket failure: call 2 gives kNotReady, calls 1
  // and 3 give kNotSupported.
  faulty.plan.fail(platform::Op::kLinkNew, 2, platform::Code::kNotReady);
  platform::Host host = faulty.host();
  EXPECT_EQ(host.files.link_new("a", "b").code(), platform::Code::kNotSupported);
  EXPECT_FALSE(faulty.plan.fired());
  EXPECT_EQ(host.files.link_new("a", "b").code(), platform::Code::kNotReady);
  EXPECT_TRUE(faulty.plan.fired());
  EXPECT_EQ(host.files.link_new("a", "b").code(), platform::Code::kNotSupported);
}

}  // namespace
