// Every call of the host layer failing in turn, over whole installations:
// several files, existing destinations and backups, one file of several
// buffers, and the installer's eleven patterns, on a file system with hard
// links and on one without.  Whatever fails, every file that was in the game
// directory is afterwards at its name as it was or complete in a numbered
// backup, no backup is ever overwritten, no file under any name is partial,
// and no temporary is left.  Over the host's own files: POSIX, and Win32
// under wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "installer/copy_list.h"
#include "installer/copy_with_backups.h"
#include "installer/dos_error_code.h"
#include "platform/text.h"
#include "testing/backup_names.h"
#include "testing/faulty_host.h"
#include "testing/files.h"
#include "testing/host_file_system.h"
#include "testing/in_temp_dir.h"
#include "testing/recording_output.h"

namespace {

using namespace installer;
using namespace test_support;
namespace fs = std::filesystem;
using platform::Code;
using platform::Op;
using Snapshot = std::map<std::string, std::string>;  // name -> content

// The installer's copy list, in its order.
const std::vector<std::string> kInstallerPatterns(std::begin(kCopyList), std::end(kCopyList));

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
// close by the destination close; file_exists closes right after its open;
// a backup's rename is followed by the copy of the file itself.
enum class Role {
  copy_open,
  copy_create,
  copy_read,
  copy_write,
  close_source,
  close_destination,
  rename_destination,
  name_backup,
  compare,
  quiet
};

bool at(const std::vector<Op>& log, size_t i, Op op) { return i < log.size() && log[i] == op; }

Role role_of(const std::vector<Op>& log, size_t i) {
  auto before = [&](Op op) { return i > 0 && log[i - 1] == op; };
  auto after = [&](Op op) { return at(log, i + 1, op); };
  switch (log[i]) {
    case Op::kOpenRead: return after(Op::kGetMode) ? Role::copy_open : Role::quiet;
    case Op::kCreateTemporary: return Role::copy_create;
    // The two looks at a match and its destination come in a pair right
    // after file_exists; the look at the target, those at backup names and
    // the one before a copy stand elsewhere.
    case Op::kStat:
      return (before(Op::kClose) && after(Op::kStat)) || (before(Op::kStat) && i >= 2 && log[i - 2] == Op::kClose)
                 ? Role::compare
                 : Role::quiet;
    case Op::kRead: return Role::copy_read;
    case Op::kWrite: return Role::copy_write;
    case Op::kClose:
      if (before(Op::kOpenRead)) return Role::quiet;
      return after(Op::kClose) ? Role::close_source : Role::close_destination;
    case Op::kRename: return Role::rename_destination;
    case Op::kLinkNew: return Role::name_backup;
    case Op::kRenameNew: {
      size_t next = i;
      while (at(log, next, Op::kRenameNew)) ++next;
      return at(log, next, Op::kOpenRead) && at(log, next + 1, Op::kGetMode) ? Role::name_backup
                                                                               : Role::rename_destination;
    }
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
    case Role::rename_destination: return "0001:0B52";
    case Role::name_backup: return "0001:0BA7";
    case Role::compare: return "0001:0BD4";
    case Role::quiet: return nullptr;
  }
  return nullptr;
}

// The host's temporaries: ".NAME.tmpPID-N".
bool is_temporary(const std::string& name) { return name[0] == '.' && name.find(".tmp") != std::string::npos; }

class CopyAnomaly : public InTempDir {
 protected:
  // A fresh root for each run, so that one run's leftovers cannot hide the next one's faults.
  void fresh(const Scenario& s) {
    fs::current_path(root_);
    // A backup whose bits could not be read is read-only, which Windows
    // removes only once it is writable again.
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
    s.prepare(root_);
    before_ = snapshot(root_ / s.game);
    sources_ = snapshot(root_);
  }

  // The outcome of one run: nullopt when it ended normally.
  std::optional<std::string> run(const Scenario& s, platform::Host host) {
    out_.lines.clear();
    for (const std::string& pattern : s.patterns) {
      Outcome o = copy_with_backups(host, out_, pattern, s.target);
      if (o.kind == Outcome::Kind::kRuntimeError) return runtime_error_report(o);
      if (o.kind == Outcome::Kind::kExit) return "stop " + std::to_string(o.status);
    }
    return std::nullopt;
  }
  // The same run with `plan_faults` applied to the host, on a file system
  // with hard links or without; the plan's log.
  template <typename Faults>
  std::optional<std::string> run_with_faults(const Scenario& s, bool hard_links, Faults plan_faults,
                                             std::vector<Op>* log = nullptr) {
    FaultyHost faulty(host_->host());
    if (!hard_links) faulty.plan.fail_all(Op::kLinkNew, Code::kNotSupported);
    plan_faults(faulty.plan);
    std::optional<std::string> outcome = run(s, faulty.host());
    if (log) *log = faulty.plan.log();
    return outcome;
  }

  // Nothing of the game directory lost, no backup overwritten, the add-on's
  // files untouched, no partial file under any name, and no temporary left.
  void check_nothing_lost(const Scenario& s) {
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
    for (const auto& [name, content] : after) {
      EXPECT_FALSE(is_temporary(name)) << "temporary " << name << " left";
      bool known = false;
      for (const auto& [n, c] : before_) known = known || c == content;
      for (const auto& [n, c] : sources_) known = known || c == content;
      EXPECT_TRUE(known) << name << " is incomplete";
    }
  }

  // Each call of a run, in turn, failing (below).
  void each_call_failing_in_turn(bool hard_links);

  std::unique_ptr<InstallerHost> host_ = make_installer_host();
  RecordingOutput out_;
  Snapshot before_, sources_;
};

TEST_F(CopyAnomaly, RunsWithoutFaultsCopyEverything) {
  for (bool hard_links : {true, false}) {
    for (const Scenario& s : kScenarios) {
      SCOPED_TRACE(std::string(s.title) + (hard_links ? "" : ", no hard links"));
      fresh(s);
      EXPECT_EQ(run_with_faults(s, hard_links, [](FaultPlan&) {}), std::nullopt);
      check_nothing_lost(s);
    }
  }
  // The installation in detail: every add-on file in place, each replaced
  // file in the first free backup.
  const Scenario& s = kScenarios[0];
  fresh(s);
  ASSERT_EQ(run(s, host_->host()), std::nullopt);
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
// handle, a locked file); the copy that follows must not replace that file
// unsaved.  A backup name that a look missed is not overwritten either: the
// backup takes a name only where there is none.  Nor is a file that another
// program makes after the look, just before a call (`appear`, in place of
// the call failing): at the copy's destination, or at every backup name left.
TEST_F(CopyAnomaly, FileNotSeenIsNeverReplaced) {
  struct Case {
    const char* title;
    const char* pattern;
    Op op;
    int nth;
    std::string name;  // the call's
    std::optional<std::string> report;
    std::vector<std::string> appear = {};
  };
  // A name in "game" as the installer spells it on this host.
  const char separator = host_->host().rules.directory_separator;
  auto in_game = [&](const char* name) { return std::string("game") + separator + name; };
  std::vector<std::string> backup_names_left;
  for (int i = 2; i <= 999; ++i) backup_names_left.push_back("README." + platform::decimal(i, 3));
  const Case cases[] = {
      {"the destination", "README.TXT", Op::kOpenRead, 1, in_game("README.TXT"), "Runtime error 080 at 0001:0A6B."},
      // The target's look, the pair that compares, then README.000's.
      {"the first backup name", "README.TXT", Op::kStat, 4, in_game("README.000"), std::nullopt},
      // The copy of a new file, given its name.
      {"a file made at the destination meanwhile", "E1L1.MAP", Op::kRenameNew, 1, "", "Runtime error 080 at 0001:0B52.",
       {"E1L1.MAP"}},
      {"every backup name left taken meanwhile", "README.TXT", Op::kLinkNew, 1, "", "stop 1", backup_names_left},
  };
  for (bool hard_links : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.title) + (hard_links ? "" : ", no hard links"));
      fresh(kScenarios[0]);
      out_.lines.clear();
      FaultyHost faulty(host_->host());
      if (!hard_links) faulty.plan.fail_all(Op::kLinkNew, Code::kNotSupported);
      Snapshot expected = before_;
      if (c.appear.empty()) {
        faulty.plan.fail(c.op, c.nth, Code::kTooManyOpenFiles);
      } else {
        for (const std::string& name : c.appear) expected[name] = "another program's";
        faulty.plan.before(c.op, c.nth, [&] {
          for (const std::string& name : c.appear) write_file(root_ / "game" / name, "another program's");
        });
      }
      platform::Host host = faulty.host();
      Outcome o = copy_with_backups(host, out_, c.pattern, "game");
      EXPECT_EQ(faulty.plan.fired_name(), c.name);
      if (c.report) {
        ASSERT_TRUE(o.ends_run()) << "no report";
        EXPECT_EQ(o.kind == Outcome::Kind::kExit ? "stop " + std::to_string(o.status) : runtime_error_report(o),
                  *c.report);
        EXPECT_EQ(snapshot(root_ / "game"), expected);
        continue;
      }
      EXPECT_FALSE(o.ends_run()) << runtime_error_report(o);
      Snapshot game = snapshot(root_ / "game");
      EXPECT_EQ(game["README.000"], "first readme");
      EXPECT_EQ(game["README.001"], "second readme");
      EXPECT_EQ(game["README.002"], "old readme");
      EXPECT_EQ(game["README.TXT"], "new readme");
    }
  }
}

// Each call of a run, in turn, fails with a DOS code; each write, in turn,
// falls short; on a file system with hard links and on one without.  A
// failure inside a copy or a backup ends the run with that call's code and
// place; a failure elsewhere passes silently, or ends the run at the create
// that would otherwise replace a file nothing saved.
void CopyAnomaly::each_call_failing_in_turn(bool hard_links) {
  const Code kCodes[] = {Code::kNotFound,       Code::kPathNotFound, Code::kTooManyOpenFiles, Code::kAccessDenied,
                         Code::kWriteProtected, Code::kNotReady,     Code::kFailure};
  int injected = 0;
  std::set<Role> seen;
  for (const Scenario& s : kScenarios) {
    const std::string title = std::string(s.title) + (hard_links ? "" : ", no hard links");
    fresh(s);
    std::vector<Op> log;
    ASSERT_EQ(run_with_faults(s, hard_links, [](FaultPlan&) {}, &log), std::nullopt) << title;
    int nth[platform::kOpCount] = {};
    int writes = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      const int n = ++nth[static_cast<int>(log[i])];
      const Role role = role_of(log, i);
      seen.insert(role);
      const Code code = kCodes[injected % std::size(kCodes)];
      SCOPED_TRACE(title + ": call " + std::to_string(i + 1) + ", " + platform::op_name(log[i]) + " #" +
                   std::to_string(n) + " fails with " + std::to_string(dos_error_code(code)));
      fresh(s);
      std::optional<std::string> outcome =
          run_with_faults(s, hard_links, [&](FaultPlan& plan) { plan.fail(log[i], n, code); });
      ++injected;
      if (role != Role::quiet) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "Runtime error %03d at %s.", dos_error_code(code),
                      place_of(role));
        EXPECT_EQ(outcome, std::optional<std::string>(expected));
      } else if (outcome) {
        // Only the check that refuses to replace an unsaved file may follow.
        EXPECT_TRUE(*outcome == "Runtime error 080 at 0001:0A6B." ||
                    *outcome == "Runtime error 005 at 0001:0A6B.")
            << *outcome;
      }
      check_nothing_lost(s);
      if (log[i] != Op::kWrite) continue;

      ++writes;
      SCOPED_TRACE("write #" + std::to_string(writes) + " falls short");
      fresh(s);
      outcome = run_with_faults(s, hard_links, [&](FaultPlan& plan) { plan.short_write(writes); });
      ++injected;
      EXPECT_EQ(outcome, std::optional<std::string>("Runtime error 101 at 0001:0AE4."));
      check_nothing_lost(s);
    }
  }
  // Every step of a copy and of a backup was among the calls that failed.
  for (Role role : {Role::copy_open, Role::copy_create, Role::copy_read, Role::copy_write, Role::close_source,
                    Role::close_destination, Role::rename_destination, Role::name_backup, Role::compare}) {
    EXPECT_TRUE(seen.count(role)) << place_of(role);
  }
  std::printf("%s: faults injected: %d\n", hard_links ? "hard links" : "no hard links", injected);
}

// In two halves, which run side by side.
TEST_F(CopyAnomaly, EachCallFailingInTurnLosesNothing) { each_call_failing_in_turn(true); }
TEST_F(CopyAnomaly, EachCallFailingInTurnLosesNothingWithoutHardLinks) { each_call_failing_in_turn(false); }

}  // namespace
