// The installer's run with its journal over the Win32 host's files, as
// INSTALL.EXE keeps it: every call failing in turn leaves the game
// directory as it was (names, letter case, bytes, stamps, attributes), or
// the journal says what is left and the undo makes it so; a kill before any
// call is undone whole; and the checks of the answer and of the rebuild
// refuse what they refuse on the other hosts.
// The command stands in for TILEFIX: it writes TILES012.ART where the run
// has gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "installer/journal_keeper.h"
#include "installer/run_installer.h"
#include "platform/temporary_name.h"
#include "platform/win32_file_system.h"
#include "platform/win32_search.h"
#include "platform/win32_text.h"
#include "testing/faulty_host.h"
#include "testing/sample_game.h"
#include "testing/screen_model.h"
#include "testing/temp_dir.h"

namespace {

using installer::Outcome;
using platform::Code;
using platform::Op;

std::string text_of(const sample::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(platform::wide(path)), std::ios::binary) << bytes;
}

std::string read_text(const std::string& path) {
  std::ifstream in(std::filesystem::path(platform::wide(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) { return ::GetFileAttributesW(platform::wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every entry of `dir` under its stored name, with its attributes, its
// stamp and its content: equal when nothing in it was changed.
std::map<std::string, std::string> state_of(const std::string& dir) {
  std::map<std::string, std::string> state;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(platform::wide(dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return state;
  do {
    const std::string name = platform::narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    const uint64_t stamp = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                           found.ftLastWriteTime.dwLowDateTime;
    std::string& entry = state[name];
    entry = std::to_string(found.dwFileAttributes) + " " + std::to_string(stamp) + " ";
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) entry += read_text(dir + "\\" + name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return state;
}

// Stands in for the interpreter that runs TILEFIX: writes `art` as
// TILES012.ART in the current directory (a new file, as the tool makes it)
// unless `writes_art` is off, and ends with `status`.
class ToolStandIn : public platform::Programs {
 public:
  platform::Status run(const std::string&, const std::string&, int& exit_status) override {
    exit_status = status;
    if (writes_art) {
      ::DeleteFileW(L"TILES012.ART");
      write("TILES012.ART", art);
    }
    return platform::Status();
  }
  std::string path_variable() override { return ""; }
  std::string program_directory() override { return ""; }
  std::string art;
  bool writes_art = true;
  int status = 0;
};

std::string rows_before_cursor(ScreenModel& screen, int first) {
  std::string text;
  for (int row = first; row < screen.cursor_row(); ++row) text += screen.row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One run from the current directory (the kit) with `faults`, the answer
// `game` and a key at each pause; the journal kept as INSTALL.EXE keeps it.
template <typename Faults>
Outcome install_into(const std::string& game, ScreenModel& screen, platform::Programs& tool, Faults faults,
                     std::vector<Op>* log = nullptr) {
  screen = ScreenModel();
  screen.script_line(game);
  screen.script_key("a");
  screen.script_key("b");
  platform::Win32FileSystem files;
  platform::Win32Search search;
  test_support::FaultyHost faulty(platform::Host{files, search, tool, platform::kWindowsRules});
  faults(faulty.plan);
  platform::Host host = faulty.host();
  installer::JournalKeeper journal(host, nullptr, nullptr, platform::is_temporary_name);
  journal.set_undo_command("INSTALL.EXE --undo");
  Outcome o;
  try {
    o = installer::run_installer(screen, host, journal);
  } catch (const ScriptEnded&) {
    o = Outcome::exit(-1);
  }
  if (log) *log = faulty.plan.log();
  return o;
}

// The program started again as the installation to be killed: with
// KIT_KILLED_RUN set to "OP NTH GAME", before the test's main runs, it
// installs from the current directory into GAME and ends by
// TerminateProcess (exit code 137) just before the NTH call of OP, as a
// kill would end it there.  It runs while the program's statics are made,
// before GoogleTest's: what it calls keeps only statics that need no code
// to make them.
const bool g_killed_run = [] {
  wchar_t value[4096];
  const DWORD n = ::GetEnvironmentVariableW(L"KIT_KILLED_RUN", value, 4096);
  if (n == 0 || n >= 4096) return false;
  const std::string args = platform::narrow(std::wstring_view(value, n));
  const size_t first = args.find(' '), second = args.find(' ', first + 1);
  const int op = std::stoi(args.substr(0, first));
  const int nth = std::stoi(args.substr(first + 1, second - first - 1));
  ScreenModel screen;
  ToolStandIn tool;
  tool.art = text_of(sample::encode_art(test_support::small_art()));
  install_into(args.substr(second + 1), screen, tool, [&](test_support::FaultPlan& plan) {
    plan.before(static_cast<Op>(op), nth, [] { ::TerminateProcess(::GetCurrentProcess(), 137); });
  });
  ::ExitProcess(0);
}();

// A kit of a replacing file, a new map and the patch, and a game directory
// of the player's own: "game.con" spelled in lower case where the kit has
// GAME.CON, with an old stamp and read-only off, an older backup of it, and
// TILES012.ART.
class Win32Journal : public testing::Test {
 protected:
  void SetUp() override {
    kit_ = temp_.path() + "\\kit";
    game_ = temp_.path() + "\\game";
    ASSERT_TRUE(::CreateDirectoryW(platform::wide(kit_).c_str(), nullptr));
    write(kit_ + "\\GAME.CON", "add-on code");
    write(kit_ + "\\CTF.MAP", "add-on map");
    write(kit_ + "\\TILES012.DFF", "patch");
    tool_.art = rebuilt_art_;
    start_ = std::filesystem::current_path();
    prepare();
  }
  void TearDown() override { std::filesystem::current_path(start_); }

  void prepare() {
    std::filesystem::current_path(temp_.path());
    // A backup whose attributes could not be read is read-only, which
    // Windows removes only once it is writable again.
    for (const auto& [name, state] : state_of(game_)) {
      ::SetFileAttributesW(platform::wide(game_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(platform::wide(game_));
    ASSERT_TRUE(::CreateDirectoryW(platform::wide(game_).c_str(), nullptr));
    write(game_ + "\\DUKE3D.GRP", group_);
    write(game_ + "\\game.con", "player's code");
    write(game_ + "\\GAME.000", "older code");
    write(game_ + "\\TILES012.ART", "player's tiles");
    for (const char* name : {"game.con", "TILES012.ART"}) {
      HANDLE file = ::CreateFileW(platform::wide(game_ + "\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      const FILETIME old{5, 30000000};  // in 2009, to 100 ns
      ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &old));
      ::CloseHandle(file);
    }
    before_ = state_of(game_);
    std::filesystem::current_path(platform::wide(kit_));
  }

  // One run from the kit with `faults`, the answer the game directory and
  // a key at each pause; the journal kept as INSTALL.EXE keeps it.
  template <typename Faults>
  Outcome install(Faults faults, std::vector<Op>* log = nullptr) {
    const Outcome o = install_into(game_, screen_, tool_, faults, log);
    std::filesystem::current_path(platform::wide(kit_));
    return o;
  }
  Outcome install() {
    return install([](test_support::FaultPlan&) {});
  }
  // INSTALL.EXE --undo, answering the prompt with the game directory.
  Outcome undo() {
    screen_ = ScreenModel();
    screen_.script_line(game_);
    platform::Win32FileSystem files;
    platform::Win32Search search;
    platform::Host host{files, search, tool_, platform::kWindowsRules};
    installer::JournalKeeper journal(host, nullptr, nullptr, platform::is_temporary_name);
    journal.undo_only();
    const Outcome o = installer::run_installer(screen_, host, journal);
    std::filesystem::current_path(platform::wide(kit_));
    return o;
  }
  std::string row_above(int n) { return screen_.row_trimmed(screen_.cursor_row() - n); }
  // The exit code of this program started again, in the kit, as an
  // installation killed just before the nth call of `op` (g_killed_run).
  DWORD killed_before(Op op, int nth) {
    const std::wstring value = platform::wide(std::to_string(static_cast<int>(op)) + " " + std::to_string(nth) +
                                              " " + game_);
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self, length) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    ::SetEnvironmentVariableW(L"KIT_KILLED_RUN", value.c_str());
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                          &start, &process);
    ::SetEnvironmentVariableW(L"KIT_KILLED_RUN", nullptr);
    EXPECT_TRUE(started);
    if (!started) return 0;
    DWORD code = 0;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
  }

  // Every call failing in turn, then with every removal failing too (the
  // rollback stops, and --undo finishes it), then each write falling short.
  void each_call_failing_in_turn(bool hard_links);

  test_support::TempDir temp_;
  std::filesystem::path start_;
  std::string kit_, game_;
  ScreenModel screen_;
  ToolStandIn tool_;
  std::map<std::string, std::string> before_;
  const std::string group_ = text_of(test_support::group_of(test_support::small_art()));
  const std::string rebuilt_art_ = text_of(sample::encode_art(test_support::small_art()));
};

TEST_F(Win32Journal, AnInstallationKeepsThePlayersNamesAndIsUndoneWhole) {
  ASSERT_EQ(install().status, 0);
  EXPECT_EQ(read_text(game_ + "\\game.con"), "add-on code");
  EXPECT_EQ(read_text(game_ + "\\TILES012.ART"), rebuilt_art_);
  EXPECT_TRUE(read_text(game_ + "\\INSTJRNL.000").ends_with("\nEND\n"));
  EXPECT_EQ(test_support::list_dir(game_),
            (std::vector<std::string>{"CTF.MAP", "DUKE3D.GRP", "GAME.000", "GAME.001", "INSTJRNL.000",
                                      "TILES012.000", "TILES012.ART", "TILES012.DFF", "game.con"}));
  ASSERT_EQ(undo().status, 0);
  EXPECT_EQ(row_above(1), "   The add-on was removed: 2 file(s) restored, 2 removed.");
  EXPECT_EQ(state_of(game_), before_);
}

// The answer that names no game directory, and a TILES012.ART that the
// command did not rebuild or that does not fit DUKE3D.GRP: the line that
// says so, and the game directory as it was.
TEST_F(Win32Journal, TheChecksOfTheAnswerAndOfTheRebuild) {
  struct Case {
    const char* title;
    bool group_file;
    bool writes_art;
    const char* art;  // null: the copy rebuilt
    std::string line;
    bool rolled_back;
  };
  const Case cases[] = {
      {"no DUKE3D.GRP", false, true, nullptr, "   The game directory \"" + game_ + "\" holds no DUKE3D.GRP.", false},
      {"nothing rebuilt", true, false, nullptr, "   TILEFIX did not write TILES012.ART.  The add-on is not complete.",
       true},
      {"not the game's", true, true, "not an ART file",
       "   TILES012.ART does not fit DUKE3D.GRP.  The add-on is not complete.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    prepare();
    if (!c.group_file) {
      ASSERT_TRUE(::DeleteFileW(platform::wide(game_ + "\\DUKE3D.GRP").c_str()));
      before_ = state_of(game_);
    }
    tool_.writes_art = c.writes_art;
    tool_.art = c.art ? c.art : rebuilt_art_;
    EXPECT_EQ(install().status, 1);
    // The line wraps at column 80: the scratch directory's name is long.
    const int first = screen_.cursor_row() - static_cast<int>(c.line.size() + 79) / 80 - (c.rolled_back ? 1 : 0);
    const std::string shown = rows_before_cursor(screen_, first);
    EXPECT_EQ(shown.substr(0, c.line.size()), c.line);
    EXPECT_EQ(screen_.cell(4, first).fg, 12);
    if (c.rolled_back) {
      EXPECT_EQ(row_above(1), "   The game directory was put back as it was.");
    }
    EXPECT_EQ(state_of(game_), before_);
  }
}

void Win32Journal::each_call_failing_in_turn(bool hard_links) {
  auto host_kind = [&](test_support::FaultPlan& plan) {
    if (!hard_links) plan.fail_all(Op::kLinkNew, Code::kNotSupported);
  };
  std::vector<Op> log;
  ASSERT_EQ(install(host_kind, &log).status, 0);
  const size_t calls = log.size();
  ASSERT_GT(calls, 100u);
  int rolled_back = 0, finished_by_undo = 0, unseen = 0;
  for (size_t n = 1; n <= 2 * calls; ++n) {
    const bool removals_fail = n > calls;
    const size_t nth = removals_fail ? n - calls : n;
    SCOPED_TRACE("call " + std::to_string(nth) + ", " + platform::op_name(log[nth - 1]) +
                 (removals_fail ? ", removals failing" : ""));
    prepare();
    const Outcome o = install([&](test_support::FaultPlan& plan) {
      host_kind(plan);
      plan.fail_counted({}, static_cast<int>(nth), Code::kAccessDenied);
      if (removals_fail) plan.fail_all(Op::kRemove, Code::kWriteProtected);
    });
    if (o.status == 0) {
      if (removals_fail) continue;
      ++unseen;  // a look, or the close of a file read, that the run can do without
      EXPECT_TRUE(read_text(game_ + "\\INSTJRNL.000").ends_with("\nEND\n"));
      continue;
    }
    if (!exists(game_ + "\\INSTJRNL.000")) {
      ++rolled_back;
      EXPECT_EQ(state_of(game_), before_);
      continue;
    }
    const std::string shown = rows_before_cursor(screen_, screen_.cursor_row() - 3);
    if (o.kind != Outcome::Kind::kRuntimeError &&
        shown.find("Cannot write the installation's journal") == std::string::npos) {
      EXPECT_NE(shown.find("\"INSTALL.EXE --undo\" finishes it."), std::string::npos) << shown;
    }
    ++finished_by_undo;
    EXPECT_EQ(undo().status, 0) << row_above(1);
    EXPECT_EQ(state_of(game_), before_);
  }
  int short_writes = 0;
  for (int n = 1;; ++n) {
    prepare();
    const Outcome o = install([&](test_support::FaultPlan& plan) {
      host_kind(plan);
      plan.short_write(n);
    });
    if (o.status == 0) break;
    ++short_writes;
    EXPECT_FALSE(exists(game_ + "\\INSTJRNL.000")) << "write " << n;
    EXPECT_EQ(state_of(game_), before_) << "write " << n;
  }
  EXPECT_GT(rolled_back, 50);
  EXPECT_GT(finished_by_undo, 50);
  EXPECT_GT(short_writes, 10);
  std::printf("%s: calls: %zu, each failed in turn, then with removals failing too (rolled back %d, finished by "
              "--undo %d, unseen %d); short writes: %d\n",
              hard_links ? "hard links" : "no hard links", calls, rolled_back, finished_by_undo, unseen, short_writes);
}

// The installation killed just before each call in turn, in a process of
// its own: whatever it left (an unrecorded temporary among it), the undo
// puts the game directory back as it was.
TEST_F(Win32Journal, AKillAtEveryCallIsUndoneWhole) {
  std::vector<Op> log;
  ASSERT_EQ(install([](test_support::FaultPlan&) {}, &log).status, 0);
  int nth[platform::kOpCount] = {};
  int kills = 0, no_journal = 0;
  for (size_t n = 1; n <= log.size(); ++n) {
    const int of_op = ++nth[static_cast<int>(log[n - 1])];
    SCOPED_TRACE("killed before call " + std::to_string(n) + ", " + platform::op_name(log[n - 1]));
    prepare();
    ASSERT_EQ(killed_before(log[n - 1], of_op), 137u);
    ++kills;
    if (!exists(game_ + "\\INSTJRNL.000")) {
      ++no_journal;  // killed before the journal was made: nothing changed
      EXPECT_EQ(state_of(game_), before_);
      continue;
    }
    EXPECT_EQ(undo().status, 0) << row_above(1);
    EXPECT_EQ(state_of(game_), before_);
  }
  EXPECT_GT(kills - no_journal, 100);
  std::printf("kills: %d, one before each call of the installation (%d before its journal)\n", kills, no_journal);
}

// In two halves, which run side by side.
TEST_F(Win32Journal, EveryCallFailingInTurnLeavesTheGameDirectoryAsItWas) { each_call_failing_in_turn(true); }
TEST_F(Win32Journal, EveryCallFailingInTurnWithoutHardLinks) { each_call_failing_in_turn(false); }

}  // namespace
