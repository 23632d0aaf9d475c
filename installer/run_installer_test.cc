#include "installer/run_installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/case_folding.h"
#include "platform/control_characters.h"
#include "platform/directory_search.h"
#include "platform/posix_file_system.h"
#include "testing/screen_model.h"
#include "testing/temp_dir.h"

namespace {

using namespace installer;
namespace fs = std::filesystem;

class RecordingSearch : public platform::DirectorySearch {
 public:
  explicit RecordingSearch(platform::DirectorySearch& inner) : inner_(inner) {}
  platform::Status find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) override {
    patterns.push_back(pattern);
    return inner_.find_first(pattern, mask, data);
  }
  // `between_matches`, if set, runs once: after the first match is
  // copied, before the next is looked for.
  platform::Status find_next(platform::FindData& data) override {
    if (between_matches) std::exchange(between_matches, nullptr)();
    return inner_.find_next(data);
  }
  std::vector<std::string> patterns;
  std::function<void()> between_matches;

 private:
  platform::DirectorySearch& inner_;
};

// The host's files, with the changes of directory recorded, and refused
// when `refuse_changes`; `before_hold`, if set, runs as the game directory
// is about to be held.
class RecordingFiles : public platform::CaseFoldingFileSystem {
 public:
  using CaseFoldingFileSystem::CaseFoldingFileSystem;
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override {
    if (before_hold) before_hold();
    return CaseFoldingFileSystem::hold_directory(dir, hold);
  }
  std::function<void()> before_hold;
  platform::Status change_directory(const std::string& path) override {
    changes.push_back(path);
    if (refuse_changes) {
      return platform::Status::failure(platform::Op::kChangeDirectory, platform::Code::kAccessDenied, path);
    }
    return CaseFoldingFileSystem::change_directory(path);
  }
  std::vector<std::string> changes;
  bool refuse_changes = false;
};

// Stands in for the command interpreter: writes the tool's lines on the
// screen, as the child would on the terminal, rebuilds TILES012.ART in the
// current directory as the tool does (a new file) unless told not to, and
// fails with `code` unless that is kOk.  PATH is empty, and so is the
// program's own directory.
class FakeLoader : public platform::Programs {
 public:
  explicit FakeLoader(ScreenModel& screen) : screen_(screen) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    exit_status = tool_status;
    calls.push_back(program + " " + command_tail);
    if (code != platform::Code::kOk) {
      exit_status = -1;
      return platform::Status::failure(platform::Op::kStartProgram, code, program);
    }
    for (const std::string& line : tool_lines) {
      screen_.write_text(line);
      screen_.write_line_end();
    }
    if (writes_art) {
      fs::remove("TILES012.ART");
      std::ofstream("TILES012.ART", std::ios::binary) << "rebuilt";
    }
    if (end_run) throw ScriptEnded();
    return platform::Status();
  }
  std::string path_variable() override { return ""; }
  std::string program_directory() override { return ""; }
  platform::Code code = platform::Code::kOk;
  int tool_status = 0;      // -1: the host does not pass it on
  bool writes_art = true;
  bool end_run = false;  // stop the run when the tool has ended
  std::vector<std::string> tool_lines;
  std::vector<std::string> calls;

 private:
  ScreenModel& screen_;
};

const Cell kBlank{' ', 7, 0};

// A kit directory (the current one during the run) and a game directory in a
// fresh temporary directory.
class RunInstaller : public testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    start_ = here;
    root_ = temp_.path();
    kit_ = root_ / "kit";
    game_ = (root_ / "game").string();
    fs::create_directories(kit_);
    fs::create_directories(game_);
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(start_.c_str()), 0);
  }

  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the installer: its exit status, or -1 when it asked for a key press
  // the script does not have and stopped there, with the screen as it was.
  // A run-time error is no exit status: it fails here.
  int run() {
    Outcome outcome = run_to_end();
    EXPECT_NE(outcome.kind, Outcome::Kind::kRuntimeError) << runtime_error_report(outcome);
    return outcome.status;
  }
  Outcome run_to_end() {
    try {
      return run_installer(screen, host);
    } catch (const ScriptEnded&) {
      return Outcome::exit(-1);
    }
  }

  ScreenModel screen;
  platform::PosixFileSystem posix;
  RecordingFiles files{posix};
  platform::ListingSearch listing{files};
  RecordingSearch search{listing};
  FakeLoader loader{screen};
  platform::Host host{files, search, loader};
  test_support::TempDir temp_;
  fs::path start_, root_, kit_;
  std::string game_;
};

const std::vector<std::string> kCopyList = {"*.ART", "TILEFIX.EXE", "*.CON", "*.MAP",
                                            "*.WAV", "*.VOC",       "*.DAT", "*.BAT",
                                            "*.DFF", "*.TXT",       "*.ANM"};

TEST_F(RunInstaller, TitleBarAndPrompt) {
  EXPECT_EQ(run(), -1);  // waits for the answer
  const Cell full{219, 0, 1}, upper{223, 0, 1}, lower{220, 0, 1};
  EXPECT_EQ(screen.cell(1, 1), full);
  EXPECT_EQ(screen.cell(1, 3), full);
  for (int column = 2; column <= 78; ++column) {
    EXPECT_EQ(screen.cell(column, 1), upper) << column;
    EXPECT_EQ(screen.cell(column, 3), lower) << column;
    EXPECT_EQ(screen.cell(column, 2).bg, 1) << column;
    EXPECT_EQ(screen.cell(column, 2).fg, 15) << column;
  }
  // Black at both ends of the band.
  for (auto [column, row] : {std::pair{79, 1}, {80, 1}, {1, 2}, {79, 2}, {80, 2}, {79, 3}, {80, 3}}) {
    EXPECT_EQ(screen.cell(column, row).ch, ' ') << column << "," << row;
    EXPECT_EQ(screen.cell(column, row).bg, 0) << column << "," << row;
  }
  EXPECT_EQ(screen.row_text(2).substr(2, 16), "KRELLTON Install");
  EXPECT_EQ(screen.row_trimmed(2), "  KRELLTON Install");
  EXPECT_EQ(screen.row_trimmed(4), "");
  EXPECT_EQ(screen.row_trimmed(5),
            "   Please enter the name of the Duke Nukem 3D Atomic plus eDuke directory to");
  EXPECT_EQ(screen.row_trimmed(6), "   install.  Press enter without typing anything to quit now");
  EXPECT_EQ(screen.row_trimmed(7), "");
  for (int row = 4; row <= 25; ++row) {
    for (int column : {1, 40, 80}) EXPECT_EQ(screen.cell(column, row).bg, 0) << row;
  }
  EXPECT_EQ(screen.cell(21, 5), (Cell{'n', 7, 0}));
  EXPECT_EQ(screen.cursor_column(), 4);
  EXPECT_EQ(screen.cursor_row(), 8);
  EXPECT_EQ(screen.text_colour(), 7);
  EXPECT_EQ(screen.background(), 0);
}

TEST_F(RunInstaller, AnEmptyAnswerEndsTheRunBeforeAnythingIsCopied) {
  write(kit_ / "GAME.CON", "new");
  screen.script_line("");
  screen.script_key("x");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 9);
  for (int row = 8; row <= 25; ++row) EXPECT_EQ(screen.row_trimmed(row), "") << row;
  EXPECT_TRUE(search.patterns.empty());
  EXPECT_TRUE(files.changes.empty());
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_TRUE(fs::is_empty(game_));
  EXPECT_EQ(screen.keys_left(), 1u);
}

TEST_F(RunInstaller, CopiesChangesDirectoryAndRunsTheToolThenShowsTheFirstPage) {
  write(kit_ / "GAME.CON", "new");
  write(fs::path(game_) / "GAME.CON", "old");
  loader.tool_lines = {"Applying.", "Complete."};
  screen.script_line(game_);
  EXPECT_EQ(run(), -1);  // stops at the first pause

  EXPECT_EQ(search.patterns, kCopyList);
  EXPECT_EQ(files.changes, std::vector<std::string>{game_});
  EXPECT_EQ(loader.calls, std::vector<std::string>{"command.com /c TILEFIX 12 /APPLY"});
  std::ifstream backup(fs::path(game_) / "GAME.000");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), "old");

  // From the bottom up: the pause prompt, the 22 lines of the page, a blank
  // row, the tool's last line.
  EXPECT_EQ(screen.row_trimmed(1), "Complete.");
  EXPECT_EQ(screen.row_trimmed(2), "");
  auto page_row = [](int line) { return 2 + line; };
  EXPECT_EQ(screen.row_trimmed(page_row(1)),
            "// ************************************************************* //");
  EXPECT_EQ(screen.row_trimmed(page_row(3)),
            "// INSTALL COMPLETE                                              //");
  EXPECT_EQ(screen.row_trimmed(page_row(19)),
            "// replaceing [ACTFMAP.MAP] with the name of your map and [y]    //");
  EXPECT_EQ(screen.row_trimmed(page_row(22)),
            "// ************************************************************* //");
  for (int line = 1; line <= 22; ++line) {
    EXPECT_EQ(screen.cell(1, page_row(line)), (Cell{'/', 7, 0})) << line;
    if (line != 18) {
      EXPECT_EQ(screen.cell(67, page_row(line)).ch, '/') << line;
    }
  }

  // Lines 7 and 18: light grey, the command in white, light grey.
  const int line7 = page_row(7), line18 = page_row(18);
  EXPECT_EQ(screen.row_trimmed(line7),
            "// RER /Qy /Vx /Lz                                               //");
  EXPECT_EQ(screen.row_trimmed(line18),
            "// RER -map [ACTFMAP.MAP] /Q[y]                                    //");
  EXPECT_EQ(screen.row_trimmed(line18).size(), 69u);
  for (auto [row, length] : {std::pair{line7, 15}, {line18, 28}}) {
    EXPECT_EQ(screen.cell(3, row).fg, 7);
    for (int column = 4; column < 4 + length; ++column) {
      EXPECT_EQ(screen.cell(column, row).fg, 15) << column;
    }
    EXPECT_EQ(screen.cell(4 + length, row).fg, 7);
    EXPECT_EQ(screen.cell(66, row).fg, 7);
  }

  // The pause prompt in light red on the bottom row, the cursor behind it.
  EXPECT_EQ(screen.row_trimmed(25), "Press any key to continue...");
  EXPECT_EQ(screen.cell(1, 25), (Cell{'P', 12, 0}));
  EXPECT_EQ(screen.cell(28, 25), (Cell{'.', 12, 0}));
  EXPECT_EQ(screen.cursor_column(), 29);
  EXPECT_EQ(screen.cursor_row(), 25);
}

TEST_F(RunInstaller, TheBackupLineIsLightGreyBetweenTheCopyingLineAndTheTool) {
  write(kit_ / "GAME.CON", "new");
  write(fs::path(game_) / "GAME.CON", "old");
  screen.script_line("../game");  // short, so that every line fits in a row
  loader.tool_lines = {"tool"};
  loader.end_run = true;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(screen.row_trimmed(9), "   Copying files to \"../game\"...");
  EXPECT_EQ(screen.cell(4, 9), (Cell{'C', 9, 0}));
  EXPECT_EQ(screen.cell(32, 9), (Cell{'.', 9, 0}));
  EXPECT_EQ(screen.row_trimmed(10), "");
  EXPECT_EQ(screen.row_trimmed(11),
            "  \"../game/GAME.CON\" already exists.  Backed up to \"../game/GAME.000\".");
  EXPECT_EQ(screen.cell(3, 11), (Cell{'"', 7, 0}));
  EXPECT_EQ(screen.row_trimmed(12), "tool");
  EXPECT_EQ(screen.cursor_row(), 13);
}

TEST_F(RunInstaller, TheSecondPageAndTheEnd) {
  screen.script_line(game_);
  screen.script_key("\x1b[A");  // an arrow key at the first pause is one key press
  screen.script_key("x");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(screen.keys_left(), 0u);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.row_trimmed(25), "");
  EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
  EXPECT_EQ(screen.cell(1, 24), (Cell{'E', 14, 0}));
  EXPECT_EQ(screen.cell(16, 24), (Cell{'!', 14, 0}));
  const char* page[] = {
      "// ************************************************************* //",
      "//                                                               //",
      "// for real multiplayer bring up a DOS Prompt, change to         //",
      "// your Duke directory, and type RIROZO and                      //",
      "// then setup the mutiplayer as usual.                           //",
      "//                                                               //",
      "// Look in ZOVRA.CON for integration info.                       //",
      "//                                                               //",
      "// I just though I'd mention that I included a fixed ESETUP.BAT. //",
      "// The old version will not run Duke or COMMIT if the directory  //",
      "// contains a file called LAUNCH.BAT. I found this bug while     //",
      "// modifying ESETUP.BAT to make RIROZO.BAT.                      //",
      "//                                                               //",
      "// ************************************************************* //",
  };
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(screen.row_trimmed(10 + i), page[i]) << i;
    EXPECT_EQ(screen.cell(1, 10 + i), (Cell{'/', 7, 0})) << i;
  }
  // The first pause's prompt was blanked on the bottom row before the page.
  EXPECT_EQ(screen.row_trimmed(9), "// ************************************************************* //");
  EXPECT_EQ(screen.row_trimmed(8), "//                                                               //");
  for (int column : {1, 80}) EXPECT_EQ(screen.cell(column, 25), kBlank);
}

TEST_F(RunInstaller, EachPauseTakesAKeyPressOfItsOwn) {
  screen.script_line(game_);
  screen.script_key("\x1b[24~");
  EXPECT_EQ(run(), -1);  // F12 ended the first pause only
  EXPECT_EQ(screen.row_trimmed(25), "Press any key to continue...");
  EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
}

TEST_F(RunInstaller, ALongDirectoryWrapsAtColumn80) {
  std::string dir = root_.string() + "/";
  dir += std::string(100 - dir.size(), 'd');
  fs::create_directories(dir);
  loader.end_run = true;
  screen.script_line(dir);
  EXPECT_EQ(run(), -1);  // ended after the tool
  EXPECT_EQ(screen.row_text(8), "   " + dir.substr(0, 77));
  EXPECT_EQ(screen.row_trimmed(9), dir.substr(77));
  std::string copying = "   Copying files to \"" + dir + "\"...";
  EXPECT_EQ(screen.row_text(10), copying.substr(0, 80));
  EXPECT_EQ(screen.row_trimmed(11), copying.substr(80));
  EXPECT_EQ(screen.cell(1, 11).fg, 9);
  EXPECT_EQ(screen.cell(80, 10).fg, 9);
  EXPECT_EQ(screen.row_trimmed(12), "");
}

// The rows from `first` to the cursor's, without it, as one text.
std::string rows_before_cursor(ScreenModel& screen, int first) {
  std::string text;
  for (int row = first; row < screen.cursor_row(); ++row) text += screen.row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(RunInstaller, ADirectoryThatCannotBeEnteredEndsTheRunWithoutTheTool) {
  write(kit_ / "A.CON", "a");
  write(kit_ / "B.CON", "b");
  files.refuse_changes = true;
  screen.script_line(game_);
  screen.script_key("x");
  EXPECT_EQ(run(), 1);
  // The copies stay.
  EXPECT_TRUE(fs::is_regular_file(game_ + "/A.CON"));
  EXPECT_TRUE(fs::is_regular_file(game_ + "/B.CON"));
  EXPECT_EQ(files.changes, std::vector<std::string>{game_});
  EXPECT_TRUE(loader.calls.empty());
  int row = screen.cursor_row() - 1;
  EXPECT_EQ(screen.row_trimmed(row), "   Cannot enter the game directory \"" + game_ + "\".");
  EXPECT_EQ(screen.cell(4, row).fg, 12);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(screen.row_text(r).find("INSTALL COMPLETE"), std::string::npos);
  }
  EXPECT_EQ(screen.keys_left(), 1u);
}

// An answer is used as typed, but only when it names a directory that is
// there: anything else would send every file of a pattern onto one file of
// that name, or somewhere else.  Nothing is copied, looked for or run.
TEST_F(RunInstaller, AnAnswerThatNamesNoDirectoryIsRefusedBeforeAnyCopy) {
  write(kit_ / "GAME.CON", "new");
  write(fs::path(game_) / "NOTADIR", "a file");
  struct Case {
    const char* title;
    std::string answer;
    bool piped;  // delivered as a console reading a stream delivers it
  };
  const Case cases[] = {
      {"spaces", "  ", false},
      {"a mistyped directory", game_ + "x", false},
      {"its parent missing too", root_.string() + "/missing/game", false},
      {"a file", game_ + "/NOTADIR", false},
      {"a tab", game_ + "\t", true},
      {"an escape", "\x1b[2J" + game_, true},
      {"a NUL byte", game_ + std::string(1, '\0') + "/sub", true},
      {"a delete", game_ + "\x7f", true},
      // The stream reader keeps one character past what a line takes.
      {"a piped line that did not fit", game_ + "/" + std::string(127 - game_.size() - 1, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    screen = ScreenModel();
    search.patterns.clear();
    files.changes.clear();
    if (c.piped) {
      screen.script_piped_line(c.answer);
    } else {
      screen.script_line(c.answer);
    }
    screen.script_key("x");
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(search.patterns.empty());
    EXPECT_TRUE(files.changes.empty());
    EXPECT_TRUE(loader.calls.empty());
    EXPECT_EQ(test_support::list_dir(game_), std::vector<std::string>{"NOTADIR"});
    // The screen shows each control character of the answer as '?'.
    const std::string line = "   The game directory \"" + controls::shown_safely(c.answer, true) + "\" was not found.";
    const int first = screen.cursor_row() - static_cast<int>((line.size() + 79) / 80);
    EXPECT_EQ(rows_before_cursor(screen, first), line);
    EXPECT_EQ(screen.cell(4, first).fg, 12);
    EXPECT_EQ(screen.text_colour(), 7);
    EXPECT_EQ(screen.keys_left(), 1u);
  }
}

// The letter-case rules find the directory, as they find every name.
TEST_F(RunInstaller, AnAnswerInAnotherLetterCaseIsTheDirectory) {
  write(kit_ / "GAME.CON", "new");
  loader.end_run = true;
  screen.script_line(root_.string() + "/GAME");
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "new");
}

// A second installer into the same directory while the first holds it: one
// line, nothing copied, status 1.  The lock is the host's (flock on the
// directory), so another open of the directory in this process stands in
// for the other process.
TEST_F(RunInstaller, ADirectoryInUseByAnotherInstallationIsLeftAlone) {
  write(kit_ / "GAME.CON", "new");
  platform::PosixFileSystem other;
  platform::LockPtr held;
  ASSERT_TRUE(other.lock_directory(game_, held).ok());
  screen.script_line(game_);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(search.patterns.empty());
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_TRUE(fs::is_empty(game_));
  int row = screen.cursor_row() - 1;
  EXPECT_EQ(screen.row_trimmed(row), "   Another installation is running in \"" + game_ + "\".");
  EXPECT_EQ(screen.cell(4, row).fg, 12);

  // Once it has let go, and after a run that held it.
  held.reset();
  screen = ScreenModel();
  loader.end_run = true;
  screen.script_line(game_);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "new");
  EXPECT_TRUE(other.lock_directory(game_, held).ok());
}

// The directory checked and locked is the one installed into, though
// another process, after the first copy, renames it away and puts a link to
// another game directory under the name typed (or the name in the case
// typed): the other copies, the change of directory and the command all go
// to the directory held, and the other directory is left as it was.
TEST_F(RunInstaller, AGameDirectoryReplacedByALinkDuringTheRunIsNotInstalledInto) {
  struct Case {
    const char* typed;
    const char* link;
  };
  for (const Case& c : {Case{"game", "game"}, Case{"GAME", "GAME"}}) {
    SCOPED_TRACE(c.typed);
    const fs::path moved = root_ / "moved", other = root_ / "other";
    for (const fs::path& left : {root_ / "game", root_ / "GAME", moved, other}) fs::remove_all(left);
    fs::create_directories(game_);
    write(kit_ / "GAME.CON", "new");
    write(kit_ / "USER.CON", "new user");
    write(kit_ / "TILES012.DFF", "patch");
    write(fs::path(game_) / "USER.CON", "old user");
    fs::create_directories(other);
    write(other / "USER.CON", "theirs");
    write(other / "TILES012.ART", "their tiles");
    search.between_matches = [&] {
      fs::rename(game_, moved);
      fs::create_directory_symlink(other, root_ / c.link);
    };
    screen = ScreenModel();
    loader.calls.clear();
    screen.script_line((root_ / c.typed).string());
    screen.script_key("a");
    screen.script_key("b");
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(search.between_matches);
    EXPECT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(read_text(moved / "GAME.CON"), "new");
    EXPECT_EQ(read_text(moved / "USER.CON"), "new user");
    EXPECT_EQ(read_text(moved / "USER.000"), "old user");
    EXPECT_EQ(read_text(moved / "TILES012.DFF"), "patch");
    EXPECT_EQ(read_text(moved / "TILES012.ART"), "rebuilt");
    EXPECT_EQ(test_support::list_dir(other), (std::vector<std::string>{"TILES012.ART", "USER.CON"}));
    EXPECT_EQ(read_text(other / "USER.CON"), "theirs");
    EXPECT_EQ(read_text(other / "TILES012.ART"), "their tiles");
    EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
  }
}

// What is checked is what is held: a directory that a file replaces as it
// is held is not found, and nothing is copied.
TEST_F(RunInstaller, TheDirectoryHeldIsTheOneChecked) {
  write(kit_ / "GAME.CON", "new");
  files.before_hold = [&] {
    fs::rename(game_, root_ / "moved");
    write(game_, "a file");
  };
  screen.script_line(game_);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(search.patterns.empty());
  EXPECT_EQ(screen.row_trimmed(screen.cursor_row() - 1), "   The game directory \"" + game_ + "\" was not found.");
  EXPECT_TRUE(fs::is_empty(root_ / "moved"));
  EXPECT_EQ(read_text(game_), "a file");
}

// After the command the run tells whether TILES012.ART was rebuilt; when it
// was not, one light red line says why, the notes do not claim an
// installation, and the status is 1.  The copies and their backups stay.
TEST_F(RunInstaller, NoNotesWithoutARebuiltTiles012Art) {
  struct Case {
    const char* title;
    platform::Code load;
    int tool_status;
    bool writes_art;
    bool art_before;  // a TILES012.ART in the game directory before the tool runs
    const char* line;  // empty: rebuilt, the notes follow
  };
  const Case cases[] = {
      {"no interpreter", platform::Code::kNotFound, 0, true, false,
       "   No command.com was found to run TILEFIX.  The add-on is not complete."},
      {"an interpreter that cannot be loaded", platform::Code::kBadFormat, 0, true, false,
       "   No command.com was found to run TILEFIX.  The add-on is not complete."},
      {"the tool failed", platform::Code::kOk, 3, true, false,
       "   TILEFIX failed with status 3.  The add-on is not complete."},
      {"nothing written", platform::Code::kOk, 0, false, false,
       "   TILEFIX did not write TILES012.ART.  The add-on is not complete."},
      {"an old one left as it was", platform::Code::kOk, 0, false, true,
       "   TILEFIX did not write TILES012.ART.  The add-on is not complete."},
      {"no status passed on, not written", platform::Code::kOk, -1, false, false,
       "   TILEFIX did not write TILES012.ART.  The add-on is not complete."},
      {"no status passed on, written", platform::Code::kOk, -1, true, false, ""},
      {"an old one rewritten", platform::Code::kOk, 0, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(game_);
    fs::create_directories(game_);
    write(kit_ / "GAME.CON", "new");
    write(fs::path(game_) / "GAME.CON", "old");
    if (c.art_before) write(fs::path(game_) / "TILES012.ART", "old art");
    screen = ScreenModel();
    loader.calls.clear();
    loader.code = c.load;
    loader.tool_status = c.tool_status;
    loader.writes_art = c.writes_art;
    screen.script_line(game_);
    screen.script_key("a");
    screen.script_key("b");
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
    if (*c.line == '\0') {
      EXPECT_EQ(run(), 0);
      EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
      continue;
    }
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(loader.calls.size(), 1u);
    int row = screen.cursor_row() - 1;
    EXPECT_EQ(screen.row_trimmed(row), c.line);
    EXPECT_EQ(screen.cell(4, row).fg, 12);
    EXPECT_EQ(screen.text_colour(), 7);
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(screen.row_text(r).find("INSTALL COMPLETE"), std::string::npos);
    }
    EXPECT_EQ(screen.keys_left(), 2u);
    EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "new");
    EXPECT_EQ(read_text(fs::path(game_) / "GAME.000"), "old");
  }
}

TEST_F(RunInstaller, AFailedCopyEndsTheRunThere) {
  fs::create_directories(kit_ / "SUB.ART");  // a directory cannot be opened for reading
  screen.script_line(game_);
  Outcome outcome = run_to_end();
  ASSERT_EQ(outcome.kind, Outcome::Kind::kRuntimeError) << "the copy did not fail";
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(search.patterns, std::vector<std::string>{"*.ART"});
  EXPECT_TRUE(files.changes.empty());
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_EQ(screen.row_trimmed(9), "   Copying files to \"" + game_ + "\"...");
}

}  // namespace
