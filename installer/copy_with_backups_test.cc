// Copying with numbered backups in real directories: the current one holds the
// add-on's files, "game" is the target.
#include "installer/copy_with_backups.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "installer/dos_error_code.h"
#include "installer/posix_host.h"
#include "platform/case_folding.h"
#include "platform/directory_search.h"
#include "testing/faulty_host.h"
#include "testing/files.h"
#include "testing/in_temp_dir.h"
#include "testing/memory_file_system.h"
#include "testing/recording_output.h"

namespace {

using namespace installer;
using namespace test_support;
namespace fs = std::filesystem;
using platform::Code;
using platform::Op;
using Lines = std::vector<std::string>;

// The report of a run that ended with a run-time error, or what ended it
// instead.
std::string report_of(const Outcome& outcome) {
  // The text is what the tests compare or print, so each kind gives a distinct form: the runtime
  // error's own report, "exit 3" for a status of 3, or "no report" for a run that goes on.
  switch (outcome.kind) {
    case Outcome::Kind::kRuntimeError: return runtime_error_report(outcome);
    case Outcome::Kind::kExit: return "exit " + std::to_string(outcome.status);
    case Outcome::Kind::kGoOn: return "no report";
  }
  return "?";
}

// Sources are written under bare names, because the current directory is root_; destinations go
// under game_. The lines in out_ pile up over the copies of one test, so a test that checks a
// later run by itself clears them first.
class CopyWithBackups : public InTempDir {
 protected:
  void SetUp() override {
    // The base comes first: root_ is used right after it.
    InTempDir::SetUp();
    fs::create_directory(root_ / "game");
    game_ = (root_ / "game").string();
  }
  // A copy that must go through.
  void copy(const std::string& pattern, const std::string& target) {
    Outcome outcome = copy_ending(pattern, target);
    EXPECT_FALSE(outcome.ends_run()) << report_of(outcome);
  }
  // Builds a host anew for each run but keeps the one out_, and returns the outcome unchecked, for
  // tests in which the run is meant to stop.
  Outcome copy_ending(const std::string& pattern, const std::string& target) {
    platform::Host host = posix_.host();
    return copy_with_backups(host, out_, pattern, target);
  }
  // Both names are expected as the copy composes them from the target and the source's name, which
  // may differ in letter case from the entry on the disk.
  static std::string exists_line(const std::string& destination, const std::string& backup) {
    return "  \"" + destination + "\" already exists.  Backed up to \"" + backup + "\".";
  }
  PosixHost posix_;
  std::string game_;
  RecordingOutput out_;
};

TEST_F(CopyWithBackups, NewFilesAreCopiedSilentlyWithTheirStamp) {
  write_file("tiles012.art", "art bytes");
  // The stamp is set after the contents, since writing would renew it. Seconds and nanoseconds are
  // both checked later, so a copy that kept whole seconds only would be caught.
  ASSERT_TRUE(set_mtime("tiles012.art", 1000000000, 123456789));
  write_file("empty.art", "");
  ASSERT_TRUE(set_mtime("empty.art", 900000000, 5));
  write_file("readme.txt", "not matched");
  // The upper-case pattern has to find lower-case names. An empty match still gives a file with
  // its stamp, though there is no byte to copy.
  copy("*.ART", game_);
  copy("*.DFF", game_);  // nothing matches
  EXPECT_EQ(out_.lines, Lines{});
  EXPECT_EQ(list_dir(game_), (Lines{"empty.art", "tiles012.art"}));
  EXPECT_EQ(read_file(game_ + "/tiles012.art"), "art bytes");
  EXPECT_EQ(mtime(game_ + "/tiles012.art").tv_sec, 1000000000);
  EXPECT_EQ(mtime(game_ + "/tiles012.art").tv_nsec, 123456789);
  EXPECT_EQ(read_file(game_ + "/empty.art"), "");
  EXPECT_EQ(mtime(game_ + "/empty.art").tv_sec, 900000000);
  EXPECT_EQ(mtime(game_ + "/empty.art").tv_nsec, 5);
}

TEST_F(CopyWithBackups, ExistingDestinationIsBackedUpWithItsStampAndReported) {
  write_file("TILES012.ART", std::string(200000, 'n'));  // several buffers
  write_file(game_ + "/TILES012.ART", "old");
  ASSERT_TRUE(set_mtime(game_ + "/TILES012.ART", 800000000, 42));
  copy("*.ART", game_ + "/");  // a trailing separator is not doubled
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/TILES012.ART", game_ + "/TILES012.000")});
  EXPECT_EQ(read_file(game_ + "/TILES012.000"), "old");
  EXPECT_EQ(mtime(game_ + "/TILES012.000").tv_sec, 800000000);
  // True of either kind of backup: a hard link shares the old file's stamp, and a copy is given
  // it.
  EXPECT_EQ(mtime(game_ + "/TILES012.000").tv_nsec, 42);
  EXPECT_EQ(read_file(game_ + "/TILES012.ART"), std::string(200000, 'n'));
}

TEST_F(CopyWithBackups, FirstFreeNumberAndSharedSeries) {
  // A backup name replaces the extension, so GAME.CON and GAME.MAP draw on one series. With 000
  // taken, the first copy backs up to 001 and the second, finding that taken too, to 002.
  write_file("GAME.CON", "new con");
  write_file("GAME.MAP", "new map");
  write_file(game_ + "/GAME.CON", "old con");
  write_file(game_ + "/GAME.MAP", "old map");
  write_file(game_ + "/GAME.000", "earlier");
  copy("*.CON", game_);
  copy("*.MAP", game_);
  EXPECT_EQ(out_.lines, (Lines{exists_line(game_ + "/GAME.CON", game_ + "/GAME.001"),
                               exists_line(game_ + "/GAME.MAP", game_ + "/GAME.002")}));
  EXPECT_EQ(read_file(game_ + "/GAME.000"), "earlier");
  EXPECT_EQ(read_file(game_ + "/GAME.001"), "old con");
  EXPECT_EQ(read_file(game_ + "/GAME.002"), "old map");
}

TEST_F(CopyWithBackups, NumbersPastAByteAndNoneLeft) {
  write_file("README", "new");
  write_file(game_ + "/README", "old");
  // Numbers 0 to 255 are taken, so the first free one is 256, which a counter of one byte could
  // not reach.
  for (int i = 0; i <= 255; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/README.%03d", i);
    write_file(game_ + name, "kept");
  }
  copy("README", game_);
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/README", game_ + "/README.256")});
  EXPECT_EQ(read_file(game_ + "/README.256"), "old");

  // Starts at 257 because the copy above has just used 256; after this loop all of 000 to 999 are
  // taken.
  for (int i = 257; i <= 999; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/README.%03d", i);
    write_file(game_ + name, "kept");
  }
  write_file("README", "newer");
  out_.lines.clear();
  Outcome stop = copy_ending("README", game_);
  // Running out of numbers is an exit with a status and not a runtime error: no file operation has
  // failed.
  EXPECT_EQ(stop.kind, Outcome::Kind::kExit);
  EXPECT_NE(stop.status, 0);
  EXPECT_EQ(out_.lines, Lines{"  \"" + game_ + "/README\" already exists.  No backup number is left, so it was not replaced."});
  // Without a backup the destination must not be touched, so it still holds what the first copy
  // put there, not "newer".
  EXPECT_EQ(read_file(game_ + "/README"), "new");
  // The thousand numbered files and README itself: no temporary or extra name was left by the
  // refused copy.
  EXPECT_EQ(list_dir(game_).size(), 1001u);
}

// The last number is a backup like any other.
TEST_F(CopyWithBackups, NumberNineHundredNinetyNineIsTheLastOneUsed) {
  write_file("README", "new");
  write_file(game_ + "/README", "old");
  // Leaves 999 as the one free number, which must still be used before the run gives up.
  for (int i = 0; i <= 998; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/README.%03d", i);
    write_file(game_ + name, "kept");
  }
  copy("README", game_);
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/README", game_ + "/README.999")});
  EXPECT_EQ(read_file(game_ + "/README.999"), "old");
  EXPECT_EQ(read_file(game_ + "/README"), "new");
  EXPECT_EQ(list_dir(game_).size(), 1001u);
}

// The existing tilefix.000 takes number 000 for TILEFIX as well, so the backup becomes 001. It is
// spelled like the source, while the replaced file keeps the spelling it had on the disk.
TEST_F(CopyWithBackups, CaseVariantsAreFoundAndNeverOverwritten) {
  write_file("TILEFIX.EXE", "new tool");
  write_file(game_ + "/tilefix.exe", "old tool");
  write_file(game_ + "/tilefix.000", "first backup");
  copy("TILEFIX.EXE", game_);
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/TILEFIX.EXE", game_ + "/TILEFIX.001")});
  // Upper-case letters sort before lower-case ones in byte order, hence TILEFIX.001 first. Three
  // entries show that no second TILEFIX.EXE appeared beside the lower-case one.
  EXPECT_EQ(list_dir(game_), (Lines{"TILEFIX.001", "tilefix.000", "tilefix.exe"}));
  EXPECT_EQ(read_file(game_ + "/tilefix.exe"), "new tool");
  EXPECT_EQ(read_file(game_ + "/tilefix.000"), "first backup");
  EXPECT_EQ(read_file(game_ + "/TILEFIX.001"), "old tool");
}

// Letters that the names above lack fold as well: the game's lower-case file
// is the kit's file, replaced under its own spelling, never doubled.
TEST_F(CopyWithBackups, LowerCaseVariantWithOtherLettersIsReplacedNotDoubled) {
  write_file("ZOVRA.CON", "new con");
  write_file(game_ + "/zovra.con", "old con");
  copy("*.CON", game_);
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/ZOVRA.CON", game_ + "/ZOVRA.000")});
  EXPECT_EQ(list_dir(game_), (Lines{"ZOVRA.000", "zovra.con"}));
  EXPECT_EQ(read_file(game_ + "/zovra.con"), "new con");
  EXPECT_EQ(read_file(game_ + "/ZOVRA.000"), "old con");
}

// A name in several spellings: the copy replaces the one that the name
// means, and every other file, even a second name of the replaced file, goes
// to a backup name, so that no program that looks the name up finds an old
// file instead of the copy.  A directory of that name stays.
TEST_F(CopyWithBackups, OtherSpellingsOfACopiedNameAreBackedUp) {
  struct Case {
    const char* title;
    Lines game;         // spellings of TILEFIX.EXE there, "old <name>" in each ("name/": a directory)
    bool linked;        // all of them names of one file
    Lines lines;        // reported, as "spelling backup"
    Lines listed;       // afterwards
    const char* copy;   // the spelling that holds the copy
    const char* moved;  // what tilefix.001 holds, if it is there
  };
  const Case cases[] = {
      {"the first spelling in byte order is replaced", {"tilefix.exe", "TileFix.Exe"}, false,
       {"TILEFIX.EXE TILEFIX.000", "tilefix.exe tilefix.001"}, {"TILEFIX.000", "TileFix.Exe", "tilefix.001"},
       "TileFix.Exe", "old tilefix.exe"},
      {"the exact spelling is replaced, another name of it kept", {"TILEFIX.EXE", "tilefix.exe"}, true,
       {"TILEFIX.EXE TILEFIX.000", "tilefix.exe tilefix.001"}, {"TILEFIX.000", "TILEFIX.EXE", "tilefix.001"},
       "TILEFIX.EXE", "old TILEFIX.EXE"},
      {"a directory of another spelling stays", {"TILEFIX.EXE", "tilefix.exe/"}, false, {"TILEFIX.EXE TILEFIX.000"},
       {"TILEFIX.000", "TILEFIX.EXE", "tilefix.exe"}, "TILEFIX.EXE", nullptr},
  };
  write_file("TILEFIX.EXE", "new tool");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(game_);
    fs::create_directory(game_);
    out_.lines.clear();
    for (const std::string& name : c.game) {
      if (name.back() == '/') {
        fs::create_directory(game_ + "/" + name);
      } else if (c.linked && name != c.game[0]) {
        fs::create_hard_link(game_ + "/" + c.game[0], game_ + "/" + name);
      } else {
        write_file(game_ + "/" + name, "old " + name);
      }
    }
    copy("TILEFIX.EXE", game_);
    Lines expected;
    for (const std::string& line : c.lines) {
      const std::string spelling = line.substr(0, line.find(' ')), backup = line.substr(line.find(' ') + 1);
      expected.push_back(exists_line(game_ + "/" + spelling, game_ + "/" + backup));
    }
    EXPECT_EQ(out_.lines, expected);
    EXPECT_EQ(list_dir(game_), c.listed);
    EXPECT_EQ(read_file(game_ + "/" + c.copy), "new tool");
    EXPECT_EQ(read_file(game_ + "/TILEFIX.000"), "old " + (c.linked ? c.game[0] : std::string(c.copy)));
    if (c.moved) {
      EXPECT_EQ(read_file(game_ + "/tilefix.001"), c.moved);
    }
  }
}

// The rules are the host's, handed over as a value: under rules whose names
// have no letter case (DOS's and Windows' file systems find every spelling
// themselves) the same copy leaves the other spellings as they are.
TEST_F(CopyWithBackups, RulesWithoutLetterCaseLeaveOtherSpellings) {
  write_file("TILEFIX.EXE", "new tool");
  write_file(game_ + "/tilefix.exe", "old tilefix.exe");
  write_file(game_ + "/TileFix.Exe", "old TileFix.Exe");
  const platform::HostRules no_case{'/', ':', false};
  platform::Host posix = posix_.host();
  platform::Host host{posix.files, posix.search, posix.programs, no_case};
  Outcome outcome = copy_with_backups(host, out_, "TILEFIX.EXE", game_);
  EXPECT_FALSE(outcome.ends_run()) << report_of(outcome);
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/TILEFIX.EXE", game_ + "/TILEFIX.000")});
  EXPECT_EQ(list_dir(game_), (Lines{"TILEFIX.000", "TileFix.Exe", "tilefix.exe"}));
  EXPECT_EQ(read_file(game_ + "/TileFix.Exe"), "new tool");
  EXPECT_EQ(read_file(game_ + "/tilefix.exe"), "old tilefix.exe");
}

TEST_F(CopyWithBackups, TargetThatIsNoDirectoryReceivesEveryMatchInTurn) {
  write_file("A.CON", "a");
  write_file("B.CON", "b");
  write_file("C.CON", "c");
  // No entry of this name exists, so it is taken as a file name. A.CON is copied without a backup;
  // B.CON then saves "a" as 000, and C.CON saves "b" as 001 and leaves "c" in place.
  const std::string missing = game_ + "/INSTALL";
  copy("*.CON", missing);
  EXPECT_EQ(out_.lines, (Lines{exists_line(missing, missing + ".000"), exists_line(missing, missing + ".001")}));
  EXPECT_EQ(read_file(missing + ".000"), "a");
  EXPECT_EQ(read_file(missing + ".001"), "b");
  EXPECT_EQ(read_file(missing), "c");

  // Here the file is there from the start, so the first match needs a backup too: "was here", "a"
  // and "b" go to 000, 001 and 002. The name has no extension, so the number is simply appended.
  const std::string file = game_ + "/EXISTING";
  write_file(file, "was here");
  out_.lines.clear();
  copy("*.CON", file);
  EXPECT_EQ(out_.lines, (Lines{exists_line(file, file + ".000"), exists_line(file, file + ".001"),
                               exists_line(file, file + ".002")}));
  EXPECT_EQ(read_file(file + ".000"), "was here");
  EXPECT_EQ(read_file(file + ".002"), "b");
  EXPECT_EQ(read_file(file), "c");
}

TEST_F(CopyWithBackups, HiddenAndReadOnlySourcesGivePlainCopiesExecuteBitsCarry) {
  write_file(".secret.dat", "hidden");
  write_file("locked.dat", "locked");
  fs::permissions("locked.dat", fs::perms::owner_read | fs::perms::group_read);
  write_file("RUN.BAT", "tool");
  fs::permissions("RUN.BAT", static_cast<fs::perms>(0755));
  write_file(game_ + "/RUN.BAT", "old");
  fs::permissions(game_ + "/RUN.BAT", static_cast<fs::perms>(0644));
  write_file("PLAIN.BAT", "plain");
  write_file(game_ + "/PLAIN.BAT", "old");
  fs::permissions(game_ + "/PLAIN.BAT", static_cast<fs::perms>(0755));
  write_file("SHARED.DAT", "new");
  write_file(game_ + "/SHARED.DAT", "old");
  fs::permissions(game_ + "/SHARED.DAT", static_cast<fs::perms>(0640));
  // No umask narrows a new file to what the replaced one had.
  const mode_t umask_was = ::umask(0);
  copy("*.DAT", game_);
  copy("*.BAT", game_);
  ::umask(umask_was);
  EXPECT_EQ(mode(game_ + "/SHARED.DAT") & 0777, 0640u);  // a replaced file keeps its bits
  EXPECT_EQ(read_file(game_ + "/.secret.dat"), "hidden");
  EXPECT_TRUE(mode(game_ + "/locked.dat") & S_IWUSR);
  EXPECT_EQ(mode(game_ + "/RUN.BAT") & 0111, 0111u);  // a program stays runnable
  EXPECT_EQ(mode(game_ + "/PLAIN.BAT") & 0111, 0u);
  EXPECT_EQ(mode(game_ + "/RUN.000") & 0111, 0u);     // the backup has the old file's bits
  EXPECT_EQ(mode(game_ + "/PLAIN.000") & 0111, 0111u);
}

TEST_F(CopyWithBackups, SourceAlreadyInPlaceIsLeftAlone) {
  write_file("A.CON", "a");
  write_file("B.CON", "b");
  // Three spellings of the current directory, in which every match is its own destination. They
  // must be recognised by the file behind the name, as the strings differ.
  for (const std::string& target : {std::string("."), root_.string(), root_.string() + "/"}) {
    out_.lines.clear();
    copy("*.CON", target);
    std::string prefix = target == "." ? "./" : root_.string() + "/";
    // The line is built from the target as typed: "." gives "./A.CON", and a separator already at
    // the end is not doubled.
    EXPECT_EQ(out_.lines, (Lines{"  \"" + prefix + "A.CON\" is already in place.",
                                 "  \"" + prefix + "B.CON\" is already in place."}));
  }
  EXPECT_EQ(read_file("A.CON"), "a");
  EXPECT_EQ(read_file("B.CON"), "b");
  // No numbered name appears: a file that is already in place is not backed up either.
  EXPECT_EQ(list_dir("."), (Lines{"A.CON", "B.CON", "game"}));
}

TEST_F(CopyWithBackups, MatchingSubdirectoryEndsTheRunAfterItsBackup) {
  // The pattern finds directories too. The backup is made before the source is opened, so its line
  // is out and MAPS.000 exists by the time the open is refused with code 5; the destination is not
  // yet touched.
  fs::create_directory("MAPS.DAT");
  write_file(game_ + "/MAPS.DAT", "old");
  EXPECT_EQ(report_of(copy_ending("*.DAT", game_)), "Runtime error 005 at 0001:0A40.");
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/MAPS.DAT", game_ + "/MAPS.000")});
  EXPECT_EQ(read_file(game_ + "/MAPS.000"), "old");
  EXPECT_EQ(read_file(game_ + "/MAPS.DAT"), "old");
}

TEST_F(CopyWithBackups, ReadOnlyDestinationEndsTheRunAfterItsBackup) {
  write_file("ZOVRA.CON", "new");
  write_file(game_ + "/ZOVRA.CON", "old");
  // A rename over a file needs no write permission on that file, so the copy has to refuse by
  // itself. The report carries the place of the temporary's creation, and the backup has been made
  // by then.
  fs::permissions(game_ + "/ZOVRA.CON", fs::perms::owner_read);
  EXPECT_EQ(report_of(copy_ending("*.CON", game_)), "Runtime error 005 at 0001:0A6B.");
  EXPECT_EQ(out_.lines, Lines{exists_line(game_ + "/ZOVRA.CON", game_ + "/ZOVRA.000")});
  EXPECT_EQ(read_file(game_ + "/ZOVRA.CON"), "old");
  EXPECT_EQ(read_file(game_ + "/ZOVRA.000"), "old");
}

// The installer's host over files in memory: names folded, matches found by
// listing, no programs.
struct MemoryHost {
  class NoPrograms : public platform::Programs {
   public:
    platform::Status run(const std::string& program, const std::string&, int&) override {
      return platform::Status::failure(Op::kStartProgram, Code::kNotFound, program);
    }
    std::string path_variable() override { return ""; }
    std::string program_directory() override { return ""; }
  };
  MemoryFileSystem memory;
  platform::CaseFoldingFileSystem files{memory};
  platform::ListingSearch search{files, platform::kPosixRules};
  NoPrograms programs;
  platform::Host host() { return platform::Host{files, search, programs, platform::kPosixRules}; }
};

MemoryFileSystem::Bytes bytes_of(const std::string& text) { return MemoryFileSystem::Bytes(text.begin(), text.end()); }

// Another program saves TILES012.ART by a rename of its own (as editors and
// games save) between the backup and the rename that puts the copy in
// place: its file is no file the backup holds, and is kept under the next
// number, with its line, on the host and in memory, with hard links and
// without.
TEST_F(CopyWithBackups, AFileSavedBetweenTheBackupAndTheCopyIsKept) {
  for (bool in_memory : {false, true}) {
    for (bool hard_links : {true, false}) {
      SCOPED_TRACE(std::string(in_memory ? "in memory" : "on the host") + (hard_links ? "" : ", no hard links"));
      out_.lines.clear();
      fs::remove_all(game_);
      fs::create_directory(game_);
      MemoryHost memory;
      write_file("TILES012.ART", "new");
      write_file(game_ + "/TILES012.ART", "old");
      memory.memory.make_directory("game");
      memory.memory.put("TILES012.ART", bytes_of("new"));
      memory.memory.put("game/TILES012.ART", bytes_of("old"));
      const std::string game = in_memory ? "game" : game_;
      FaultyHost faulty(in_memory ? memory.host() : posix_.host());
      if (!hard_links) faulty.plan.fail_all(Op::kLinkNew, Code::kNotSupported);
      // The rename that puts the copy in place is the run's first.
      faulty.plan.before(Op::kRename, 1, [&] {
        if (in_memory) {
          memory.memory.put("game/.save", bytes_of("saved meanwhile"));
          ASSERT_TRUE(memory.memory.rename("game/.save", "game/TILES012.ART").ok());
        } else {
          write_file(game_ + "/.save", "saved meanwhile");
          fs::rename(game_ + "/.save", game_ + "/TILES012.ART");
        }
      });
      platform::Host host = faulty.host();
      Outcome outcome = copy_with_backups(host, out_, "*.ART", game);
      EXPECT_FALSE(outcome.ends_run()) << report_of(outcome);
      EXPECT_EQ(out_.lines, (Lines{exists_line(game + "/TILES012.ART", game + "/TILES012.000"),
                                   exists_line(game + "/TILES012.ART", game + "/TILES012.001")}));
      std::map<std::string, std::string> now;
      if (in_memory) {
        for (const auto& [name, content] : memory.memory.contents()) {
          if (name.rfind("game/", 0) == 0) now[name.substr(5)] = std::string(content.begin(), content.end());
        }
      } else {
        for (const std::string& name : list_dir(game_)) now[name] = read_file(game_ + "/" + name);
      }
      EXPECT_EQ(now, (std::map<std::string, std::string>{
                         {"TILES012.000", "old"}, {"TILES012.001", "saved meanwhile"}, {"TILES012.ART", "new"}}));
    }
  }
}

// Where that file finds no backup number left, it goes back to its name in
// place of the copy, and the run stops as for any file it cannot save.
TEST_F(CopyWithBackups, AFileSavedMeanwhileWithNoNumberLeftStaysAtItsName) {
  write_file("TILES012.ART", "new");
  write_file(game_ + "/TILES012.ART", "old");
  for (int i = 1; i <= 999; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/TILES012.%03d", i);
    write_file(game_ + name, "kept");
  }
  FaultyHost faulty(posix_.host());
  faulty.plan.before(Op::kRename, 1, [&] {
    write_file(game_ + "/.save", "saved meanwhile");
    fs::rename(game_ + "/.save", game_ + "/TILES012.ART");
  });
  platform::Host host = faulty.host();
  Outcome outcome = copy_with_backups(host, out_, "*.ART", game_);
  EXPECT_EQ(report_of(outcome), "exit 1");
  const std::string art = game_ + "/TILES012.ART";
  EXPECT_EQ(out_.lines, (Lines{exists_line(art, game_ + "/TILES012.000"),
                               "  \"" + art + "\" already exists.  No backup number is left, so it was not replaced."}));
  EXPECT_EQ(read_file(art), "saved meanwhile");
  EXPECT_EQ(read_file(game_ + "/TILES012.000"), "old");
  EXPECT_EQ(list_dir(game_).size(), 1001u);  // no temporary
}

// Every file operation of the backup (a link, or a copy given its name
// where there are no hard links) and of the copy of the file itself failing
// in turn.  The report names the call's code and its place; the file that
// was in the game directory survives, as it was or in its backup, and no
// partial file or temporary stays.
class CopyFaults : public CopyWithBackups {
 protected:
  void prepare() {
    // Each round starts from the same files; a backup left by the last one would move the next to
    // another number. With 000 taken the new backup is always 001, and the differing letters and
    // lengths make a partial or mixed file show.
    fs::remove_all(game_);
    fs::create_directory(game_);
    write_file("TILES012.ART", std::string(150000, 'n'));
    write_file(game_ + "/TILES012.ART", std::string(70000, 'o'));
    write_file(game_ + "/TILES012.000", "earlier backup");
  }
  void check_nothing_lost() {
    EXPECT_EQ(read_file(game_ + "/TILES012.000"), "earlier backup");
    // Two states are allowed: the old file untouched, with or without a backup beside it, or the
    // new file complete, and then the backup must hold all the old bytes. Anything between fails
    // the comparison.
    std::string now = read_file(game_ + "/TILES012.ART");
    if (now != std::string(70000, 'o')) {
      EXPECT_EQ(now, std::string(150000, 'n'));
      EXPECT_EQ(read_file(game_ + "/TILES012.001"), std::string(70000, 'o'));
    }
    for (const std::string& name : list_dir(game_)) {
      EXPECT_TRUE(name == "TILES012.ART" || name == "TILES012.000" || name == "TILES012.001") << name << " left";
    }
    EXPECT_EQ(read_file("TILES012.ART"), std::string(150000, 'n'));
  }
  // Where a failure of call `i` ends the run, by its place in the call log:
  // a copy's open is followed by the execute-bit query, and its closes do not
  // follow an open (file_exists closes right after opening); nullptr for a
  // call outside the copies and the backup.  `closes` counts the copies'
  // closes so far: the source's comes first.
  static const char* place_of(const std::vector<Op>& log, size_t i, int& closes) {
    // Must be called once for each log index, in order from 0, because `closes` carries over from
    // call to call.
    switch (log[i]) {
      case Op::kOpenRead: return i + 1 < log.size() && log[i + 1] == Op::kGetMode ? "0001:0A40" : nullptr;
      case Op::kClose:
        if (i > 0 && log[i - 1] == Op::kOpenRead) return nullptr;
        // Even counts are a source's close, odd ones the new file's. Without hard links the
        // backup's copy takes 0 and 1 and the file's own copy 2 and 3.
        return closes++ % 2 == 0 ? "0001:0B2C" : "0001:0B3F";
      case Op::kCreateTemporary: return "0001:0A6B";
      case Op::kRead: return "0001:0AB2";
      case Op::kWrite: return "0001:0AD9";
      case Op::kRename: return "0001:0B52";
      // Both give the backup its final name, one by a link and the other by renaming a finished
      // copy, so they share a place.
      case Op::kLinkNew:
      case Op::kRenameNew: return "0001:0BA7";
      default: return nullptr;
    }
  }
  static Code code_for(Op op) {
    // The codes vary so that the report shows the failure's own code was passed on. Creating and
    // writing share one and are told apart by place; a close falls to the default, kFailure,
    // reported as 162.
    switch (op) {
      case Op::kOpenRead: return Code::kTooManyOpenFiles;
      case Op::kCreateTemporary: return Code::kWriteProtected;
      case Op::kRead: return Code::kNotReady;
      case Op::kWrite: return Code::kWriteProtected;
      case Op::kRename: return Code::kAccessDenied;
      // Not kNotSupported, which would send the backup to the copying path instead of ending the
      // run.
      case Op::kLinkNew: return Code::kNotReady;
      case Op::kRenameNew: return Code::kPathNotFound;
      default: return Code::kFailure;
    }
  }
  // Runs the copy over the host with `plan_faults` applied; the plan's log.
  template <typename Faults>
  Outcome copy_with_faults(Faults plan_faults, std::vector<Op>* log = nullptr) {
    // A host of its own for each run, so the counts of calls start again at 1 and the log holds
    // this run only.
    FaultyHost faulty(posix_.host());
    // Every link is refused as unsupported, which makes the backup a copy followed by a rename.
    if (!hard_links_) faulty.plan.fail_all(Op::kLinkNew, Code::kNotSupported);
    plan_faults(faulty.plan);
    platform::Host host = faulty.host();
    Outcome outcome = copy_with_backups(host, out_, "*.ART", game_);
    if (log) *log = faulty.plan.log();
    return outcome;
  }
  // prepare() leaves this as it is; a test sets it before its runs.
  bool hard_links_ = true;
};

TEST_F(CopyFaults, EachFatalCallFailingInTurn) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    hard_links_ = hard_links;
    prepare();
    std::vector<Op> log;
    // A run without faults gives the list of calls to break. It can be replayed because prepare()
    // restores the same files, so the calls up to the broken one come in the same order.
    EXPECT_FALSE(copy_with_faults([](FaultPlan&) {}, &log).ends_run());
    int nth[platform::kOpCount] = {};
    int closes = 0;
    int tried = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      // The plan numbers calls per operation, so the count rises before any call is skipped. The
      // third read in the log, for instance, becomes fail(kRead, 3, ...).
      int n = ++nth[static_cast<int>(log[i])];
      const char* place = place_of(log, i, closes);
      if (!place) continue;
      const Code code = code_for(log[i]);
      SCOPED_TRACE("call " + std::to_string(i) + ", " + platform::op_name(log[i]) + " #" + std::to_string(n));
      prepare();
      out_.lines.clear();
      Outcome outcome = copy_with_faults([&](FaultPlan& plan) { plan.fail(log[i], n, code); });
      // A failed read, for example, gives kNotReady, code 152, and so "Runtime error 152 at
      // 0001:0AB2."
      char expected[64];
      std::snprintf(expected, sizeof expected, "Runtime error %03d at %s.", dos_error_code(code), place);
      EXPECT_EQ(report_of(outcome), expected);
      check_nothing_lost();
      ++tried;
    }
    // A lower bound on the calls tried: if place_of recognised nothing, the loop would pass
    // without testing anything.
    if (hard_links) {
      // The link, and one copy of several buffers: open, create, reads,
      // writes, closes, rename.
      EXPECT_GE(tried, 1 + 5 + 3 + 1);
    } else {
      // Two copies of several buffers each: opens, creates, reads, writes,
      // closes; the backup's name and the rename.
      EXPECT_GE(tried, 2 * 5 + 2 * 3);
    }
  }
}

TEST_F(CopyFaults, ShortWriteIsADiskWriteError) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    hard_links_ = hard_links;
    prepare();
    std::vector<Op> log;
    EXPECT_FALSE(copy_with_faults([](FaultPlan&) {}, &log).ends_run());
    // Without hard links this counts the backup's writes as well as those of the file's own copy,
    // so each of them is cut short once.
    const int writes = static_cast<int>(std::count(log.begin(), log.end(), Op::kWrite));
    for (int n = 1; n <= writes; ++n) {
      prepare();
      Outcome outcome = copy_with_faults([&](FaultPlan& plan) { plan.short_write(n); });
      // The write itself reports success, so the copy has to compare the counts. The place differs
      // from 0AD9, where a write fails with a code.
      EXPECT_EQ(report_of(outcome), "Runtime error 101 at 0001:0AE4.") << n;
      check_nothing_lost();
    }
  }
}

TEST_F(CopyFaults, QuietFailuresLeaveTheCopyWhole) {
  // These calls carry the stamp and the mode, not the contents, so losing them must not stop the
  // copy or change what it reports.
  for (Op op : {Op::kGetStamp, Op::kSetStamp, Op::kGetMode, Op::kSetMode}) {
    SCOPED_TRACE(platform::op_name(op));
    prepare();
    out_.lines.clear();
    Outcome outcome = copy_with_faults([&](FaultPlan& plan) {
      for (int n = 1; n <= 4; ++n) plan.fail(op, n, Code::kFailure);
    });
    EXPECT_FALSE(outcome.ends_run()) << report_of(outcome);
    EXPECT_EQ(out_.lines.size(), 1u);
    EXPECT_EQ(read_file(game_ + "/TILES012.ART"), std::string(150000, 'n'));
    EXPECT_EQ(read_file(game_ + "/TILES012.001"), std::string(70000, 'o'));
  }
  // A failed search is no match.
  prepare();
  out_.lines.clear();
  // The code is deliberately not the one for "no more files": any failure of the first search ends
  // the copying quietly, with the destination untouched.
  Outcome outcome = copy_with_faults([](FaultPlan& plan) { plan.fail(Op::kFindFirst, 1, Code::kNotReady); });
  EXPECT_FALSE(outcome.ends_run());
  EXPECT_EQ(out_.lines, Lines{});
  EXPECT_EQ(read_file(game_ + "/TILES012.ART"), std::string(70000, 'o'));
}

}  // namespace
