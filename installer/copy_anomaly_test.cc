// Every call of the host layer failing in turn, over whole installations:
// several files, existing destinations and backups, one file of several
// buffers, and the installer's eleven patterns.  Whatever fails, every file
// that was in the game directory is afterwards at its name as it was or
// complete in a numbered backup, and no backup is ever overwritten.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "installer/copy_file.h"
#include "installer/copy_with_backups.h"
#include "installer/dos_test_support.h"
#include "installer/installer_exit.h"
#include "platform/name_case.h"
#include "testing/backup_names.h"

namespace {

using namespace test_support;
using Snapshot = std::map<std::string, std::string>;  // name -> content

// The installer's copy list, in its order.
const std::vector<std::string> kInstallerPatterns = {"*.ART", "TILEFIX.EXE", "*.CON", "*.MAP",
                                                     "*.WAV", "*.VOC",       "*.DAT", "*.BAT",
                                                     "*.DFF", "*.TXT",       "*.ANM"};

std::string noise(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// The regular files of a directory with their contents.
Snapshot snapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) s[e.path().filename().string()] = read_file(e.path());
  }
  return s;
}

std::string stem_of(const std::string& name) { return name.substr(0, name.find('.')); }

struct Scenario {
  const char* title;
  std::function<void(const fs::path& root)> prepare;  // fills the current directory and the game's
  std::string game;                                  // the game directory, relative to the root
  std::string target;                                // as typed
  std::vector<std::string> patterns;
};

// Add-on files in the current directory, game files in "game": destinations
// in either letter case, earlier backups, a series shared by two extensions,
// a file of several buffers and one of exactly one buffer, an empty source,
// a hidden one, a program.
void prepare_installation(const fs::path& root) {
  fs::create_directory(root / "game");
  const fs::path game = root / "game";
  write_file(root / "TILES012.ART", noise(200 * 1024 + 17, 1));
  write_file(game / "tiles012.art", noise(100 * 1024 + 5, 2));
  write_file(game / "TILES012.000", "earlier backup");
  write_file(root / "TILEFIX.EXE", noise(5000, 3));
  fs::permissions(root / "TILEFIX.EXE", static_cast<fs::perms>(0755));
  write_file(game / "TILEFIX.EXE", noise(4000, 4));
  write_file(root / "GAME.CON", "new con");
  write_file(game / "GAME.CON", "old con");
  write_file(root / "GAME.MAP", "new map");
  write_file(game / "game.map", "old map");
  write_file(root / "E1L1.MAP", noise(3000, 5));
  write_file(root / "EMPTY.VOC", "");
  write_file(game / "EMPTY.VOC", "old sound");
  write_file(root / ".HIDDEN.DAT", "hidden");
  write_file(root / "tiles012.dff", noise(64 * 1024, 6));
  write_file(root / "README.TXT", "new readme");
  write_file(game / "README.TXT", "old readme");
  write_file(game / "README.000", "first readme");
  write_file(game / "README.001", "second readme");
  write_file(root / "NOTES.DOC", "not copied");
  write_file(game / "DUKE3D.GRP", noise(1000, 7));
}

// Every match goes to one file name that exists already.
void prepare_one_target(const fs::path& root) {
  fs::create_directory(root / "game");
  write_file(root / "A.CON", noise(70000, 8));
  write_file(root / "B.CON", "b");
  write_file(root / "C.CON", "c");
  write_file(root / "game" / "INSTALL.DAT", noise(80000, 9));
}

// The target is the current directory: every match is already in place.
void prepare_in_place(const fs::path& root) {
  write_file(root / "A.CON", noise(70000, 10));
  write_file(root / "B.CON", "b");
}

const Scenario kScenarios[] = {
    {"installation", prepare_installation, "game", "game", kInstallerPatterns},
    {"one target", prepare_one_target, "game", "game/INSTALL.DAT", {"*.CON"}},
    {"in place", prepare_in_place, ".", ".", {"*.CON"}},
};

// What a call was for, told from its neighbours in the log of a run without
// faults: copy_file's open is followed by its execute-bit query, its source
// close by the destination close; file_exists closes right after its open.
enum class Role { copy_open, copy_create, copy_read, copy_write, close_source, close_destination, compare, quiet };

Role role_of(const std::vector<dos::Op>& log, size_t i) {
  switch (log[i]) {
    case dos::Op::open_read:
      return i + 1 < log.size() && log[i + 1] == dos::Op::get_execute_bits ? Role::copy_open : Role::quiet;
    case dos::Op::create:
    case dos::Op::create_new: return Role::copy_create;
    case dos::Op::get_identity: return Role::compare;
    case dos::Op::read: return Role::copy_read;
    case dos::Op::write: return Role::copy_write;
    case dos::Op::close:
      if (i > 0 && log[i - 1] == dos::Op::open_read) return Role::quiet;
      return i + 1 < log.size() && log[i + 1] == dos::Op::close ? Role::close_source : Role::close_destination;
    default: return Role::quiet;
  }
}

const char* place_of(Role role) {
  switch (role) {
    case Role::copy_open: return "0001:0A40";
    case Role::copy_create: return "0001:0A6B";
    case Role::copy_read: return "0001:0AB2";
    case Role::copy_write: return "0001:0AD9";
    case Role::close_source: return "0001:0B2C";
    case Role::close_destination: return "0001:0B3F";
    case Role::compare: return "0001:0BD4";
    case Role::quiet: return nullptr;
  }
  return nullptr;
}

class CopyAnomaly : public InTempDir {
 protected:
  // A fresh root for each run, so that one run's leftovers cannot hide the next one's faults.
  void fresh(const Scenario& s) {
    fs::current_path(root_);
    for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
    s.prepare(root_);
    before_ = snapshot(root_ / s.game);
    sources_ = snapshot(root_);
  }

  // The outcome of one run: nullopt when it ended normally.
  std::optional<std::string> run(const Scenario& s, dos::Services& services) {
    out_.lines.clear();
    try {
      for (const std::string& pattern : s.patterns) copy_with_backups(services, out_, pattern, s.target);
    } catch (const RuntimeErrorExit& e) {
      return runtime_error_report(e);
    } catch (const InstallerStop& stop) {
      return "stop " + std::to_string(stop.status);
    }
    return std::nullopt;
  }

  // Nothing of the game directory lost, no backup overwritten, the add-on's
  // files untouched, and at most the one file whose copy failed incomplete.
  void check_nothing_lost(const Scenario& s, bool finished) {
    Snapshot after = snapshot(root_ / s.game);
    for (const auto& [name, content] : before_) {
      auto now = after.find(name);
      ASSERT_NE(now, after.end()) << name << " is gone";
      if (now->second == content) continue;
      EXPECT_NE(s.game, ".") << name << " was already in place and changed";
      EXPECT_FALSE(is_backup_name(name)) << "backup " << name << " was overwritten";
      bool saved = false;
      for (const auto& [other, other_content] : after) {
        saved = saved || (!before_.count(other) && is_backup_name(other) &&
                          platform::equal_ignoring_case(stem_of(other), stem_of(name)) && other_content == content);
      }
      EXPECT_TRUE(saved) << name << " was replaced without a complete backup";
    }
    Snapshot now_sources = snapshot(root_);
    for (const auto& [name, content] : sources_) {
      if (s.game != ".") {
        EXPECT_EQ(now_sources[name], content) << "source " << name << " changed";
      }
    }
    int incomplete = 0;
    for (const auto& [name, content] : after) {
      bool known = false;
      for (const auto& [n, c] : before_) known = known || c == content;
      for (const auto& [n, c] : sources_) known = known || c == content;
      if (!known) ++incomplete;
    }
    EXPECT_LE(incomplete, finished ? 0 : 1) << "incomplete files in the game directory";
  }

  RecordingOutput out_;
  Snapshot before_, sources_;
};

TEST_F(CopyAnomaly, RunsWithoutFaultsCopyEverything) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.title);
    fresh(s);
    EXPECT_EQ(run(s, dos::posix_services()), std::nullopt);
    check_nothing_lost(s, true);
  }
  // The installation in detail: every add-on file in place, each replaced
  // file in the first free backup.
  const Scenario& s = kScenarios[0];
  fresh(s);
  ASSERT_EQ(run(s, dos::posix_services()), std::nullopt);
  Snapshot game = snapshot(root_ / "game");
  for (const char* name : {"tiles012.art", "TILEFIX.EXE", "GAME.CON", "game.map", "E1L1.MAP", "EMPTY.VOC",
                           ".HIDDEN.DAT", "tiles012.dff", "README.TXT"}) {
    std::string source = name == std::string("tiles012.art") ? "TILES012.ART"
                         : name == std::string("game.map")   ? "GAME.MAP"
                                                             : name;
    EXPECT_EQ(game[name], sources_[source]) << name;
  }
  EXPECT_EQ(game["TILES012.001"], before_["tiles012.art"]);
  EXPECT_EQ(game["TILEFIX.000"], before_["TILEFIX.EXE"]);
  EXPECT_EQ(game["GAME.000"], "old con");
  EXPECT_EQ(game["GAME.001"], "old map");
  EXPECT_EQ(game["EMPTY.000"], "old sound");
  EXPECT_EQ(game["README.002"], "old readme");
  EXPECT_EQ(game.size(), before_.size() + 6 + 3);  // six backups, three new files
  EXPECT_EQ(out_.lines.size(), 6u);
}

// file_exists counts a file it cannot open as missing, as DOS does (no free
// handle, a locked file); the copy that follows must not empty that file
// unsaved, nor overwrite a backup taken for a free number.
TEST_F(CopyAnomaly, FileNotSeenIsNeverReplaced) {
  struct Case {
    const char* title;
    int failing_open;  // which open_read fails
  };
  const Case cases[] = {
      {"the destination", 1},       // file_exists(game/README.TXT)
      {"the first backup name", 2},  // file_exists(game/README.000)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fresh(kScenarios[0]);
    dos::FaultyServices faulty(dos::posix_services());
    faulty.plan.fail(dos::Op::open_read, c.failing_open, platform::kDosTooManyOpenFiles);
    try {
      copy_with_backups(faulty.services(), out_, "README.TXT", "game");
      ADD_FAILURE() << "no report";
    } catch (const RuntimeErrorExit& e) {
      EXPECT_EQ(runtime_error_report(e), "Runtime error 080 at 0001:0A6B.");
    }
    EXPECT_EQ(snapshot(root_ / "game"), before_);
  }
}

// Each call of a run, in turn, fails with a DOS code; each write, in turn,
// falls short.  A failure inside a copy ends the run with that call's code
// and place; a failure elsewhere passes silently, or ends the run at the
// create that would otherwise replace a file nothing saved.
TEST_F(CopyAnomaly, EachCallFailingInTurnLosesNothing) {
  const int kCodes[] = {platform::kDosFileNotFound,   platform::kDosPathNotFound,  platform::kDosTooManyOpenFiles,
                        platform::kDosAccessDenied,   platform::kDosWriteProtected, platform::kDosDriveNotReady,
                        platform::kDosGeneralFailure};
  int injected = 0;
  for (const Scenario& s : kScenarios) {
    fresh(s);
    std::vector<dos::Op> log;
    {
      dos::FaultyServices dry(dos::posix_services());
      ASSERT_EQ(run(s, dry.services()), std::nullopt) << s.title;
      log = dry.plan.log();
    }
    int nth[dos::kOpCount] = {};
    int writes = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      const int n = ++nth[static_cast<int>(log[i])];
      const Role role = role_of(log, i);
      const int code = kCodes[injected % std::size(kCodes)];
      SCOPED_TRACE(std::string(s.title) + ": call " + std::to_string(i + 1) + ", " + dos::op_name(log[i]) + " #" +
                   std::to_string(n) + " fails with " + std::to_string(code));
      fresh(s);
      std::optional<std::string> outcome;
      {
        dos::FaultyServices faulty(dos::posix_services());
        faulty.plan.fail(log[i], n, code);
        outcome = run(s, faulty.services());
      }
      ++injected;
      if (role != Role::quiet) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "Runtime error %03d at %s.", code, place_of(role));
        EXPECT_EQ(outcome, std::optional<std::string>(expected));
      } else if (outcome) {
        // Only the create that refuses to replace an unsaved file may follow.
        EXPECT_TRUE(*outcome == "Runtime error 080 at 0001:0A6B." || *outcome == "Runtime error 005 at 0001:0A6B.")
            << *outcome;
      }
      check_nothing_lost(s, !outcome);
      if (log[i] != dos::Op::write) continue;

      ++writes;
      SCOPED_TRACE("write #" + std::to_string(writes) + " falls short");
      fresh(s);
      {
        dos::FaultyServices faulty(dos::posix_services());
        faulty.plan.short_write(writes);
        outcome = run(s, faulty.services());
      }
      ++injected;
      EXPECT_EQ(outcome, std::optional<std::string>("Runtime error 101 at 0001:0AE4."));
      check_nothing_lost(s, false);
    }
  }
  std::printf("faults injected: %d\n", injected);
}

}  // namespace
