#include "installer/run_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "installer/journal_keeper.h"
#include "platform/case_folding.h"
#include "platform/control_characters.h"
#include "platform/directory_search.h"
#include "platform/posix_file_system.h"
#include "testing/faulty_host.h"
#include "testing/sample_game.h"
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
  platform::Status find_next(platform::FindData& data) override { return inner_.find_next(data); }
  std::vector<std::string> patterns;

 private:
  platform::DirectorySearch& inner_;
};

// The host's files, with the changes of directory recorded, and refused
// when `refuse_changes`.  `before_hold`, if set, runs as the game directory
// is about to be held; `after_first_copy`, once, when the first copy has
// taken its name (a new file's, or one that was backed up).
class RecordingFiles : public platform::CaseFoldingFileSystem {
 public:
  using CaseFoldingFileSystem::CaseFoldingFileSystem;
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override {
    if (before_hold) before_hold();
    return CaseFoldingFileSystem::hold_directory(dir, hold);
  }
  platform::Status rename_new(const std::string& from, const std::string& to) override {
    return copied(CaseFoldingFileSystem::rename_new(from, to));
  }
  platform::Status replace_saved(const std::string& from, const std::string& to, const platform::FileInfo& saved,
                                 bool& displaced) override {
    return copied(CaseFoldingFileSystem::replace_saved(from, to, saved, displaced));
  }
  std::function<void()> before_hold;
  std::function<void()> after_first_copy;
  platform::Status change_directory(const std::string& path) override {
    changes.push_back(path);
    if (refuse_changes) {
      return platform::Status::failure(platform::Op::kChangeDirectory, platform::Code::kAccessDenied, path);
    }
    return CaseFoldingFileSystem::change_directory(path);
  }
  std::vector<std::string> changes;
  bool refuse_changes = false;

 private:
  platform::Status copied(const platform::Status& status) {
    if (status.ok() && after_first_copy) std::exchange(after_first_copy, nullptr)();
    return status;
  }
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
      std::ofstream("TILES012.ART", std::ios::binary) << art;
    }
    if (rewrites_art) std::fstream("TILES012.ART", std::ios::binary | std::ios::in | std::ios::out) << art;
    if (end_run) throw ScriptEnded();
    return platform::Status();
  }
  std::string path_variable() override { return ""; }
  std::string program_directory() override { return ""; }
  platform::Code code = platform::Code::kOk;
  int tool_status = 0;      // -1: the host does not pass it on
  bool writes_art = true;
  bool rewrites_art = false;  // writes over the bytes of the file that is there, which stays that file
  std::string art;            // what it writes
  bool end_run = false;  // stop the run when the tool has ended
  std::vector<std::string> tool_lines;
  std::vector<std::string> calls;

 private:
  ScreenModel& screen_;
};

const Cell kBlank{' ', 7, 0};

// The searches of a run: the kit looked at for every pattern, then the
// copies' patterns, then what the run looks for in the game directory.
std::vector<std::string> scanned_then(const std::vector<std::string>& copies, const std::string& after = "");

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
    write_game_files();
    loader.art = rebuilt_art_;
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
  }
  // The group file, as every game directory holds it.
  void write_game_files() const { write(fs::path(game_) / "DUKE3D.GRP", group_); }
  void TearDown() override {
    ASSERT_EQ(::chdir(start_.c_str()), 0);
  }

  static std::string text_of(const sample::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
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
  platform::ListingSearch listing{files, platform::kPosixRules};
  RecordingSearch search{listing};
  FakeLoader loader{screen};
  platform::Host host{files, search, loader, platform::kPosixRules};
  test_support::TempDir temp_;
  fs::path start_, root_, kit_;
  std::string game_;
  // A group file of the small hand-made ART file, and that file as the tool
  // rebuilds it from a patch that changes nothing.
  const std::string group_ = text_of(test_support::group_of(test_support::small_art()));
  const std::string rebuilt_art_ = text_of(sample::encode_art(test_support::small_art()));
};

const std::vector<std::string> kCopyList = {"*.ART", "TILEFIX.EXE", "*.CON", "*.MAP",
                                            "*.WAV", "*.VOC",       "*.DAT", "*.BAT",
                                            "*.DFF", "*.TXT",       "*.ANM"};

std::vector<std::string> scanned_then(const std::vector<std::string>& copies, const std::string& after) {
  std::vector<std::string> patterns = kCopyList;
  patterns.insert(patterns.end(), copies.begin(), copies.end());
  if (!after.empty()) patterns.push_back(after);
  return patterns;
}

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
  EXPECT_EQ(test_support::list_dir(game_), std::vector<std::string>{"DUKE3D.GRP"});
  EXPECT_EQ(screen.keys_left(), 1u);
}

TEST_F(RunInstaller, CopiesChangesDirectoryAndRunsTheToolThenShowsTheFirstPage) {
  write(kit_ / "GAME.CON", "new");
  write(fs::path(game_) / "GAME.CON", "old");
  loader.tool_lines = {"Applying.", "Complete."};
  screen.script_line(game_);
  EXPECT_EQ(run(), -1);  // stops at the first pause

  EXPECT_EQ(search.patterns, scanned_then(kCopyList, game_ + "/TILES012.ART"));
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
  write(fs::path(dir) / "DUKE3D.GRP", group_);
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
    EXPECT_EQ(test_support::list_dir(game_), (std::vector<std::string>{"DUKE3D.GRP", "NOTADIR"}));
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
  EXPECT_EQ(test_support::list_dir(game_), std::vector<std::string>{"DUKE3D.GRP"});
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
    write_game_files();
    write(kit_ / "GAME.CON", "new");
    write(kit_ / "USER.CON", "new user");
    write(kit_ / "TILES012.DFF", "patch");
    write(fs::path(game_) / "USER.CON", "old user");
    write(fs::path(game_) / "TILES012.ART", "our tiles");
    fs::create_directories(other);
    write(other / "DUKE3D.GRP", group_);
    write(other / "USER.CON", "theirs");
    write(other / "TILES012.ART", "their tiles");
    files.after_first_copy = [&] {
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
    EXPECT_FALSE(files.after_first_copy);
    EXPECT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(read_text(moved / "GAME.CON"), "new");
    EXPECT_EQ(read_text(moved / "USER.CON"), "new user");
    EXPECT_EQ(read_text(moved / "USER.000"), "old user");
    EXPECT_EQ(read_text(moved / "TILES012.DFF"), "patch");
    EXPECT_EQ(read_text(moved / "TILES012.ART"), rebuilt_art_);
    EXPECT_EQ(read_text(moved / "TILES012.000"), "our tiles");
    EXPECT_EQ(test_support::list_dir(other), (std::vector<std::string>{"DUKE3D.GRP", "TILES012.ART", "USER.CON"}));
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
  EXPECT_EQ(test_support::list_dir((root_ / "moved").string()), std::vector<std::string>{"DUKE3D.GRP"});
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
    write_game_files();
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
  EXPECT_EQ(search.patterns, scanned_then({"*.ART"}));
  EXPECT_TRUE(files.changes.empty());
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_EQ(screen.row_trimmed(9), "   Copying files to \"" + game_ + "\"...");
}

}  // namespace

namespace {

// An ART file of `art` with its bytes changed by `change`.
std::string art_with(const sample::Art& art, void (*change)(sample::Bytes&)) {
  sample::Bytes bytes = sample::encode_art(art);
  change(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A TILES012.ART that the tool left is taken for the rebuilt one only when
// it is an ART file with the group file's first and last tile, as long as
// its tables say: a program that only touches the file, or writes another,
// does not pass.
TEST_F(RunInstaller, ATiles012ArtThatIsNotTheCopyRebuiltIsNoInstallation) {
  sample::Art other_tiles = test_support::small_art();
  other_tiles.first_tile = 1;
  other_tiles.last_tile = 4;
  struct Case {
    const char* title;
    std::string art;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a line of text", "rebuilt\n"},
      {"cut inside the header", rebuilt_art_.substr(0, 10)},
      {"another ART version", art_with(test_support::small_art(), [](sample::Bytes& b) { b[0] = 2; })},
      {"other tiles", text_of(sample::encode_art(other_tiles))},
      {"a pixel byte short", rebuilt_art_.substr(0, rebuilt_art_.size() - 1)},
      {"a byte too many", rebuilt_art_ + "x"},
      // The first slot 2x3 by its tables: two pixel bytes more than there are.
      {"tables that say otherwise", art_with(test_support::small_art(), [](sample::Bytes& b) { b[16 + 8] = 3; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    screen = ScreenModel();
    fs::remove(fs::path(game_) / "TILES012.ART");
    loader.art = c.art;
    screen.script_line(game_);
    screen.script_key("a");
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
    EXPECT_EQ(run(), 1);
    const int row = screen.cursor_row() - 1;
    EXPECT_EQ(screen.row_trimmed(row),
              "   TILES012.ART does not fit DUKE3D.GRP.  The add-on is not complete.");
    EXPECT_EQ(screen.cell(4, row).fg, 12);
    EXPECT_EQ(screen.keys_left(), 1u);
  }
  // The group file's copy stands anywhere in its directory.
  sample::Bytes group = sample::typical_group("TILES012.ART", sample::encode_art(test_support::small_art()), 5);
  write(fs::path(game_) / "DUKE3D.GRP", text_of(group));
  screen = ScreenModel();
  loader.art = rebuilt_art_;
  screen.script_line(game_);
  screen.script_key("a");
  screen.script_key("b");
  ASSERT_EQ(::chdir(kit_.c_str()), 0);
  EXPECT_EQ(run(), 0);
}

// A tool that writes the file over in place (the same file, the same size):
// only the stamp tells that it was written.
TEST_F(RunInstaller, ATiles012ArtRewrittenInPlaceIsRebuilt) {
  const fs::path art = fs::path(game_) / "TILES012.ART";
  write(art, rebuilt_art_);
  // Long before the run, so that the write gives it another stamp whatever
  // the clock's grain.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, art.c_str(), old_times, 0), 0);
  struct stat before;
  ASSERT_EQ(::stat(art.c_str(), &before), 0);
  loader.writes_art = false;
  loader.rewrites_art = true;
  screen.script_line(game_);
  screen.script_key("a");
  screen.script_key("b");
  EXPECT_EQ(run(), 0);
  struct stat after;
  ASSERT_EQ(::stat(art.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
  EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
}

// Whatever TILES012.ART the game directory holds, in any letter case, is
// saved before the tool replaces it, in the copies' line and colours, after
// the copies and before the tool's lines.
TEST_F(RunInstaller, EveryTiles012ArtIsSavedBeforeTheTool) {
  write(fs::path(game_) / "TILES012.ART", "another add-on's tiles");
  write(fs::path(game_) / "tiles012.art", "the player's own tiles");
  write(kit_ / "GAME.CON", "new");
  write(fs::path(game_) / "GAME.CON", "old");
  screen.script_line("../game");
  loader.tool_lines = {"tool"};
  loader.end_run = true;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(screen.row_trimmed(11),
            "  \"../game/GAME.CON\" already exists.  Backed up to \"../game/GAME.000\".");
  EXPECT_EQ(screen.row_trimmed(12),
            "  \"../game/TILES012.ART\" already exists.  Backed up to \"../game/TILES012.000\".");
  EXPECT_EQ(screen.row_trimmed(13),
            "  \"../game/tiles012.art\" already exists.  Backed up to \"../game/tiles012.001\".");
  for (int row : {12, 13}) EXPECT_EQ(screen.cell(3, row), (Cell{'"', 7, 0})) << row;
  EXPECT_EQ(screen.row_trimmed(14), "tool");
  EXPECT_EQ(read_text(fs::path(game_) / "TILES012.000"), "another add-on's tiles");
  EXPECT_EQ(read_text(fs::path(game_) / "tiles012.001"), "the player's own tiles");
  EXPECT_EQ(read_text(fs::path(game_) / "TILES012.ART"), rebuilt_art_);
}

// A directory that holds no group file is not the game's: refused with the
// other checks of the answer, before anything is copied.
TEST_F(RunInstaller, ADirectoryWithoutTheGroupFileIsRefusedBeforeAnyCopy) {
  write(kit_ / "GAME.CON", "new");
  struct Case {
    const char* title;
    const char* entry;  // in the game directory in place of DUKE3D.GRP
    bool directory;
    bool taken;
  };
  const Case cases[] = {
      {"none", nullptr, false, false},
      {"a directory of that name", "DUKE3D.GRP", true, false},
      {"another file", "DUKE3D.GR", false, false},
      {"in lower case", "duke3d.grp", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(game_);
    fs::create_directories(game_);
    if (c.entry && c.directory) fs::create_directories(fs::path(game_) / c.entry);
    if (c.entry && !c.directory) write(fs::path(game_) / c.entry, group_);
    const std::vector<std::string> before = test_support::list_dir(game_);
    screen = ScreenModel();
    search.patterns.clear();
    loader.calls.clear();
    loader.end_run = true;
    screen.script_line(game_);
    // A change of directory makes the letter-case rules list the new game
    // directory afresh.
    ASSERT_TRUE(files.change_directory(kit_.string()).ok());
    if (c.taken) {
      EXPECT_EQ(run(), -1);
      EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "new");
      continue;
    }
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(search.patterns.empty());
    EXPECT_TRUE(loader.calls.empty());
    EXPECT_EQ(test_support::list_dir(game_), before);
    const int row = screen.cursor_row() - 1;
    EXPECT_EQ(screen.row_trimmed(row), "   The game directory \"" + game_ + "\" holds no DUKE3D.GRP.");
    EXPECT_EQ(screen.cell(4, row).fg, 12);
    EXPECT_EQ(screen.text_colour(), 7);
  }
}

// A C1 control shows as '?' on a terminal, so an answer holding one is
// refused as a C0 control is, in the form the console's locale gives it;
// a character whose bytes merely lie in 0x80-0x9F is no control.
TEST_F(RunInstaller, AnAnswerWithAC1ControlIsRefusedOnATerminal) {
  write(kit_ / "GAME.CON", "new");
  struct Case {
    const char* title;
    const char* suffix;  // of the game directory's name, which exists
    bool utf8;
    bool refused;
  };
  const Case cases[] = {
      {"U+0085 in UTF-8", "\xC2\x85", true, true},
      {"U+009B in UTF-8", "\xC2\x9B", true, true},
      {"a lone 0x9B in UTF-8", "\x9B", true, true},
      {"0x85 in a locale of bytes", "\x85", false, true},
      {"U+65E5, bytes E6 97 A5, in UTF-8", "\xE6\x97\xA5", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string dir = game_ + c.suffix;
    fs::create_directories(dir);
    write(fs::path(dir) / "DUKE3D.GRP", group_);
    screen = ScreenModel(c.utf8);
    search.patterns.clear();
    loader.end_run = true;
    screen.script_line(dir);
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
    if (!c.refused) {
      EXPECT_EQ(run(), -1);
      EXPECT_EQ(read_text(fs::path(dir) / "GAME.CON"), "new");
      continue;
    }
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(search.patterns.empty());
    EXPECT_EQ(test_support::list_dir(dir), std::vector<std::string>{"DUKE3D.GRP"});
    const int row = screen.cursor_row() - 1;
    EXPECT_EQ(screen.row_trimmed(row).substr(0, 22), "   The game directory ");
    EXPECT_NE(screen.row_trimmed(row).find("\" was not found."), std::string::npos);
  }
}

// A link or a special file in the kit that a pattern matches is refused in
// one line before anything is copied: its copy would be what it leads to,
// with other bits, or would wait on a FIFO.
TEST_F(RunInstaller, ALinkOrASpecialFileInTheKitIsRefusedBeforeAnyCopy) {
  write(root_ / "private", "a private file");
  fs::permissions(root_ / "private", static_cast<fs::perms>(0600));
  write(kit_ / "A.CON", "a");
  struct Case {
    const char* title;
    const char* name;
    void (*make)(const fs::path& path, const fs::path& root);
  };
  const Case cases[] = {
      {"a link to a file", "LINK.CON", [](const fs::path& p, const fs::path& r) { fs::create_symlink(r / "private", p); }},
      {"a dangling link", "GONE.MAP", [](const fs::path& p, const fs::path& r) { fs::create_symlink(r / "gone", p); }},
      {"a link to a directory", "DIR.TXT", [](const fs::path& p, const fs::path& r) { fs::create_symlink(r, p); }},
      {"a FIFO", "PIPE.WAV", [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.make(kit_ / c.name, root_);
    screen = ScreenModel();
    screen.script_line(game_);
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(test_support::list_dir(game_), std::vector<std::string>{"DUKE3D.GRP"});
    EXPECT_TRUE(loader.calls.empty());
    const int row = screen.cursor_row() - 1;
    EXPECT_EQ(screen.row_trimmed(row),
              std::string("   The kit's \"") + c.name + "\" is a link or a special file, not a file to copy.");
    EXPECT_EQ(screen.cell(4, row).fg, 12);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.row_text(r).find("Copying"), std::string::npos);
    fs::remove(kit_ / c.name);
  }
}

// A search that makes a link in the kit once the copies have begun, as
// another program might after the kit was looked at.
class LinkMakingSearch : public platform::DirectorySearch {
 public:
  LinkMakingSearch(platform::DirectorySearch& inner, fs::path link, fs::path target)
      : inner_(inner), link_(std::move(link)), target_(std::move(target)) {}
  platform::Status find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) override {
    if (pattern == "*.CON" && ++con_searches_ == 2) fs::create_symlink(target_, link_);
    return inner_.find_first(pattern, mask, data);
  }
  platform::Status find_next(platform::FindData& data) override { return inner_.find_next(data); }

 private:
  platform::DirectorySearch& inner_;
  fs::path link_, target_;
  int con_searches_ = 0;
};

// The copies themselves take regular files only: a link that comes after
// the kit was looked at is passed over.
TEST_F(RunInstaller, ALinkThatAppearsDuringTheCopiesIsNotCopied) {
  write(root_ / "private", "a private file");
  write(kit_ / "A.CON", "a");
  LinkMakingSearch making(listing, kit_ / "LINK.CON", root_ / "private");
  platform::Host linked{files, making, loader, platform::kPosixRules};
  screen.script_line(game_);
  screen.script_key("a");
  screen.script_key("b");
  EXPECT_EQ(run_installer(screen, linked).status, 0);
  EXPECT_TRUE(fs::is_symlink(kit_ / "LINK.CON"));
  EXPECT_EQ(read_text(fs::path(game_) / "A.CON"), "a");
  EXPECT_FALSE(fs::exists(fs::path(game_) / "LINK.CON"));
}

}  // namespace

// --- With a journal: all or nothing, and undone later ---------------------

namespace {

using platform::Code;
using platform::Op;

// Every entry of `dir` with its kind and bits, its stamp and its content:
// equal when nothing in it was changed.
std::map<std::string, std::string> state_of(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string& entry = state[e.path().filename().string()];
    entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      entry += std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return state;
}

// The signal that the journal is told of, for the runs that stand in for
// Ctrl-C.
int g_signal = 0;
int pending_signal() { return g_signal; }

// A game directory of the player's own (GAME.CON and TILES012.ART with old
// stamps, an older backup of GAME.CON) and a kit of a replacing file, a new
// map and the patch; each run over a fresh case-folding host, so that no
// listing of an earlier run is taken for this one's.
class JournalRun : public RunInstaller {
 protected:
  void SetUp() override {
    RunInstaller::SetUp();
    write(kit_ / "GAME.CON", "add-on code");
    write(kit_ / "CTF.MAP", "add-on map");
    write(kit_ / "TILES012.DFF", "patch");
    prepare();
  }
  void prepare() {
    fs::remove_all(game_);
    fs::create_directories(game_);
    write_game_files();
    write(fs::path(game_) / "GAME.CON", "player's code");
    write(fs::path(game_) / "GAME.000", "older code");
    write(fs::path(game_) / "TILES012.ART", "player's tiles");
    const timespec old_times[2] = {{1000000000, 5}, {1000000000, 5}};
    for (const char* name : {"GAME.CON", "TILES012.ART"}) {
      ASSERT_EQ(::utimensat(AT_FDCWD, (game_ + "/" + name).c_str(), old_times, 0), 0);
    }
    ::chmod((game_ + "/GAME.CON").c_str(), 0600);
    before_ = state_of(game_);
    ASSERT_EQ(::chdir(kit_.c_str()), 0);
  }
  // One run over `inner` (a fresh host when null) with `faults`, the player
  // answering `lines` and pressing keys at the pauses.
  template <typename Faults>
  Outcome install(Faults faults, std::vector<Op>* log = nullptr, std::vector<std::string> lines = {}) {
    screen = ScreenModel();
    screen.script_line(game_);
    for (const std::string& line : lines) screen.script_line(line);
    screen.script_key("a");
    screen.script_key("b");
    platform::CaseFoldingFileSystem folding{posix};
    platform::ListingSearch listed{folding, platform::kPosixRules};
    test_support::FaultyHost faulty(platform::Host{folding, listed, loader, platform::kPosixRules});
    faults(faulty.plan);
    platform::Host faulty_host = faulty.host();
    JournalKeeper journal(faulty_host, pending_signal);
    if (undo_command_) journal.set_undo_command(undo_command_);
    Outcome o;
    try {
      o = run_installer(screen, faulty_host, journal);
    } catch (const ScriptEnded&) {
      o = Outcome::exit(-1);
    }
    if (log) *log = faulty.plan.log();
    EXPECT_EQ(::chdir(kit_.c_str()), 0);
    return o;
  }
  Outcome install() {
    return install([](test_support::FaultPlan&) {});
  }
  // The wait status of an installation with `faults`, killed by SIGKILL
  // just before file call `n`, in a child process of its own.
  template <typename Faults>
  int killed_before(size_t n, Faults faults) {
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
      install([&](test_support::FaultPlan& plan) {
        faults(plan);
        plan.kill_at(n);
      });
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }
  // installer --undo, answering the prompt with the game directory.
  Outcome undo() {
    screen = ScreenModel();
    screen.script_line(game_);
    platform::CaseFoldingFileSystem folding{posix};
    platform::ListingSearch listed{folding, platform::kPosixRules};
    platform::Host fresh{folding, listed, loader, platform::kPosixRules};
    JournalKeeper journal(fresh, nullptr, nullptr, platform::is_temporary_name);
    journal.undo_only();
    Outcome o = run_installer(screen, fresh, journal);
    EXPECT_EQ(::chdir(kit_.c_str()), 0);
    return o;
  }
  // The rows of the screen from the cursor's up, nearest first.
  std::string row_above(int n) { return screen.row_trimmed(screen.cursor_row() - n); }

  std::map<std::string, std::string> before_;
  const char* undo_command_ = nullptr;  // the host's, when not the default
};

TEST_F(JournalRun, ASuccessfulInstallationLooksAsWithoutAJournalAndIsUndoneLater) {
  ASSERT_EQ(install().status, 0);
  EXPECT_EQ(screen.row_trimmed(24), "Enjoy capturing!");
  EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "add-on code");
  EXPECT_EQ(read_text(fs::path(game_) / "TILES012.ART"), rebuilt_art_);
  EXPECT_TRUE(read_text(fs::path(game_) / "INSTJRNL.000").ends_with("\nEND\n"));
  EXPECT_EQ(test_support::list_dir(game_),
            (std::vector<std::string>{"CTF.MAP", "DUKE3D.GRP", "GAME.000", "GAME.001", "GAME.CON", "INSTJRNL.000",
                                      "TILES012.000", "TILES012.ART", "TILES012.DFF"}));

  // The title bar and the prompt under the undo's heading.
  ASSERT_EQ(undo().status, 0);
  EXPECT_EQ(screen.row_trimmed(2), "  KRELLTON Install");
  EXPECT_EQ(screen.row_trimmed(5), "   This removes the add-on from the game directory that you name.");
  EXPECT_EQ(screen.row_trimmed(6), "   Please enter the name of the Duke Nukem 3D Atomic plus eDuke directory to");
  EXPECT_EQ(row_above(1), "   The add-on was removed: 2 file(s) restored, 2 removed.");
  // The player's own TILES012.ART and GAME.CON too: content, stamp, bits.
  EXPECT_EQ(state_of(game_), before_);

  // Nothing left to undo: one light red line.
  EXPECT_EQ(undo().status, 1);
  const int first = screen.cursor_row() - 2;
  EXPECT_EQ(rows_before_cursor(screen, first),
            "   The game directory \"" + game_ + "\" holds no installation to undo.");
  EXPECT_EQ(screen.cell(4, first).fg, 12);
}

TEST_F(JournalRun, AnUndoKeepsAndNamesAFileChangedSince) {
  ASSERT_EQ(install().status, 0);
  write(fs::path(game_) / "CTF.MAP", "the player's own map now");
  ASSERT_EQ(undo().status, 0);
  EXPECT_EQ(row_above(2), "  \"CTF.MAP\" was changed since the installation: it is kept as it is.");
  EXPECT_EQ(row_above(1), "   The add-on was removed: 2 file(s) restored, 1 removed.");
  std::map<std::string, std::string> expected = before_;
  expected["CTF.MAP"] = state_of(game_)["CTF.MAP"];
  EXPECT_EQ(state_of(game_), expected);
}

// With every journal number taken, the next installation stops before its
// first change, and the newest journal, another installation's, is neither
// undone nor touched.
TEST_F(JournalRun, AnInstallationWithEveryJournalNumberTakenLeavesTheOthersAlone) {
  ASSERT_EQ(install().status, 0);
  fs::rename(fs::path(game_) / "INSTJRNL.000", fs::path(game_) / "INSTJRNL.999");
  const auto installed = state_of(game_);
  EXPECT_EQ(install().status, 1);
  EXPECT_EQ(state_of(game_), installed);
}

// A journal that is no journal of this installer is refused, in a light red
// line that says why, and nothing is changed.
TEST_F(JournalRun, AnUndoRefusesADamagedJournal) {
  write(fs::path(game_) / "INSTJRNL.000", "INSTALL-JOURNAL 1\nCOPY\n");
  const auto damaged = state_of(game_);
  EXPECT_EQ(undo().status, 1);
  EXPECT_EQ(row_above(1), "   The journal \"INSTJRNL.000\" is refused: a line of it is damaged (line 2).");
  EXPECT_EQ(screen.cell(4, screen.cursor_row() - 1).fg, 12);
  EXPECT_EQ(state_of(game_), damaged);
}

// A copy that fails keeps its own report (its code and place), whatever the
// journal has recorded of it.
TEST_F(JournalRun, AFailedCopyKeepsItsOwnReport) {
  fs::create_directories(kit_ / "SUB.MAP");  // a directory cannot be opened for reading
  const Outcome o = install();
  ASSERT_EQ(o.kind, Outcome::Kind::kRuntimeError);
  EXPECT_EQ(runtime_error_report(o), "Runtime error 005 at 0001:0A40.");
  EXPECT_EQ(state_of(game_), before_);
}

// The tool failing, or leaving no rebuilt TILES012.ART, and a directory that
// cannot be entered: the failure's own line, then the rollback's, the status
// of today, and the game directory as it was.
TEST_F(JournalRun, ARunThatFailsIsRolledBackAfterItsLine) {
  struct Case {
    const char* title;
    int tool_status;
    bool writes_art;
    bool refuse_change;
    std::string line;
  };
  const Case cases[] = {
      {"the tool failed", 3, true, false, "   TILEFIX failed with status 3.  The add-on is not complete."},
      {"nothing written", 0, false, false, "   TILEFIX did not write TILES012.ART.  The add-on is not complete."},
      {"not the game's", 0, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    prepare();
    loader.tool_status = c.tool_status;
    loader.writes_art = c.writes_art;
    loader.art = *c.line.c_str() ? rebuilt_art_ : "not an ART file";
    EXPECT_EQ(install().status, 1);
    EXPECT_EQ(row_above(2), *c.line.c_str() ? c.line
                                             : "   TILES012.ART does not fit DUKE3D.GRP.  The add-on is not complete.");
    EXPECT_EQ(screen.cell(4, screen.cursor_row() - 2).fg, 12);
    EXPECT_EQ(row_above(1), "   The game directory was put back as it was.");
    EXPECT_EQ(screen.cell(4, screen.cursor_row() - 1).fg, 7);
    EXPECT_EQ(state_of(game_), before_);
  }
}

// A rollback that stops names the undo as the host's main spells it
// (INSTALL.EXE --undo on Windows).
TEST_F(JournalRun, AStoppedRollbackNamesTheHostsUndo) {
  for (const char* command : {static_cast<const char*>(nullptr), "INSTALL.EXE --undo"}) {
    SCOPED_TRACE(command ? command : "the default");
    prepare();
    undo_command_ = command;
    loader.tool_status = 3;
    const Outcome o = install([](test_support::FaultPlan& plan) { plan.fail_all(Op::kRemove, Code::kWriteProtected); });
    EXPECT_EQ(o.status, 1);
    const std::string shown = rows_before_cursor(screen, screen.cursor_row() - 3);
    EXPECT_NE(shown.find("The undo stopped with "), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("\"") + (command ? command : "installer --undo") + "\" finishes it."),
              std::string::npos)
        << shown;
    EXPECT_EQ(undo().status, 0) << row_above(1);
    EXPECT_EQ(state_of(game_), before_);
  }
}

// Every call of an installation failing in turn, and each write falling
// short: the run ends as it ends today (or goes on, for a failure that it
// does not see), and the game directory is as it was, byte for byte, stamp
// and bits, without the journal; or the rollback stopped, the journal says
// what is left, and --undo makes it so.
TEST_F(JournalRun, EveryCallFailingInTurnLeavesTheGameDirectoryAsItWas) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links (backups by copy)");
    auto host_kind = [&](test_support::FaultPlan& plan) {
      if (!hard_links) plan.fail_all(Op::kLinkNew, Code::kNotSupported);
    };
    std::vector<Op> log;
    prepare();
    ASSERT_EQ(install(host_kind, &log).status, 0);
    const size_t calls = log.size();
    ASSERT_GT(calls, 100u);
    int rolled_back = 0, finished_by_undo = 0, unseen = 0;
    // Then with every removal failing as well (a disk gone read-only): the
    // rollback stops, and --undo finishes it.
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
      if (o.status == 0 && removals_fail) continue;
      if (o.status == 0) {
        ++unseen;  // the close of a file read, a look that the run can do without
        EXPECT_TRUE(read_text(fs::path(game_) / "INSTJRNL.000").ends_with("\nEND\n"));
        continue;
      }
      if (!fs::exists(fs::path(game_) / "INSTJRNL.000")) {
        ++rolled_back;
        EXPECT_EQ(state_of(game_), before_);
        continue;
      }
      // A rollback whose own call failed says so, and the undo finishes it.
      // (A journal that could not be begun is one of nothing, which --undo removes.)
      const std::string shown = rows_before_cursor(screen, screen.cursor_row() - 3);
      if (o.kind != Outcome::Kind::kRuntimeError &&
          shown.find("Cannot write the installation's journal") == std::string::npos) {
        EXPECT_NE(shown.find("\"installer --undo\" finishes it."), std::string::npos) << shown;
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
      EXPECT_FALSE(fs::exists(fs::path(game_) / "INSTJRNL.000")) << "write " << n;
      EXPECT_EQ(state_of(game_), before_) << "write " << n;
    }
    EXPECT_GT(rolled_back, 50);
    EXPECT_GT(finished_by_undo, 50);
    EXPECT_GT(short_writes, 10);
    std::printf("%s: calls: %zu, each failed in turn, then with removals failing too (rolled back %d, finished by "
                "--undo %d, unseen %d); short writes: %d\n",
                hard_links ? "hard links" : "no hard links", calls, rolled_back, finished_by_undo, unseen,
                short_writes);
  }
}

// The process killed (SIGKILL) just before each call of an installation in
// turn: whatever it left, --undo puts the game directory back as it was.
TEST_F(JournalRun, AKillAtEveryCallIsUndoneWhole) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links (backups by copy)");
    auto host_kind = [&](test_support::FaultPlan& plan) {
      if (!hard_links) plan.fail_all(Op::kLinkNew, Code::kNotSupported);
    };
    std::vector<Op> log;
    prepare();
    ASSERT_EQ(install(host_kind, &log).status, 0);
    const size_t calls = log.size();
    int kills = 0, no_journal = 0;
    for (size_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("killed before call " + std::to_string(n) + ", " + platform::op_name(log[n - 1]));
      prepare();
      const int status = killed_before(n, host_kind);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      ++kills;
      if (!fs::exists(fs::path(game_) / "INSTJRNL.000")) {
        ++no_journal;  // killed before the journal was made: nothing changed
        EXPECT_EQ(state_of(game_), before_);
        continue;
      }
      EXPECT_EQ(undo().status, 0) << row_above(1);
      EXPECT_EQ(state_of(game_), before_);
    }
    EXPECT_GT(kills - no_journal, 100);
    std::printf("%s: kills: %d, one before each call of the installation (%d before its journal)\n",
                hard_links ? "hard links" : "no hard links", kills, no_journal);
  }
}

// A run that a kill left without its end mark is found by the next one in
// that directory, which offers to undo it before anything else: Y undoes it
// and installs; anything else installs over it, and two --undo take both back.
TEST_F(JournalRun, TheNextRunOffersToUndoAKilledOne) {
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    prepare();
    loader.end_run = true;  // the run ends in the tool, as a kill would end it there
    EXPECT_EQ(install().status, -1);
    ASSERT_TRUE(fs::exists(fs::path(game_) / "INSTJRNL.000"));
    // The next run, ended in the tool again, the screen as it was then.
    EXPECT_EQ(install([](test_support::FaultPlan&) {}, nullptr, {answer}).status, -1);
    loader.end_run = false;
    EXPECT_EQ(screen.row_trimmed(8), "   " + game_);
    EXPECT_EQ(screen.row_trimmed(9), "   An installation here did not finish (its journal is \"INSTJRNL.000\").");
    EXPECT_EQ(screen.cell(4, 9).fg, 7);
    EXPECT_EQ(screen.row_trimmed(10), std::string("   Undo it now (Y/N)? ") + answer);
    int copying = 11;
    if (*answer == 'y') {
      EXPECT_EQ(screen.row_trimmed(11), "   The game directory was put back as it was.");
      copying = 12;
    }
    EXPECT_EQ(screen.row_trimmed(copying), "   Copying files to \"" + game_ + "\"...");
    // Y: the old journal's number is free again; N: the new one comes after it.
    EXPECT_EQ(fs::exists(fs::path(game_) / "INSTJRNL.001"), *answer == 'n');
    ASSERT_EQ(undo().status, 0);
    if (*answer == 'n') {
      ASSERT_EQ(undo().status, 0);
    }
    EXPECT_EQ(state_of(game_), before_);
  }
}

// A signal that the journal reports (Ctrl-C, held while the run changes
// things) ends the run at the next change, rolled back, with the signal's
// status; the process then ends by the signal (main).
TEST_F(JournalRun, ASignalDuringTheCopiesRollsBack) {
  for (int nth : {1, 2, 3}) {
    SCOPED_TRACE(nth);
    prepare();
    g_signal = 0;
    const Outcome o = install([&](test_support::FaultPlan& plan) {
      plan.before(Op::kCreateTemporary, nth, [] { g_signal = SIGINT; });
    });
    g_signal = 0;
    EXPECT_EQ(o.kind, Outcome::Kind::kExit);
    EXPECT_EQ(o.status, 128 + SIGINT);
    EXPECT_EQ(row_above(1), "   The game directory was put back as it was.");
    EXPECT_EQ(state_of(game_), before_);
  }
}

}  // namespace

namespace {

// Another program saves its GAME.CON (by a rename) after the installation
// backed the player's up and before the copy took the name: the copy's
// exchange leaves that file under the copy's temporary name, and the run
// keeps it under the next backup number.  A kill in between, or an undo
// after, never removes it: it stays, and the player's GAME.CON comes back.
TEST_F(JournalRun, AFileThatAnotherProgramSavedMeanwhileIsNeverLost) {
  auto saved_meanwhile = [&](test_support::FaultPlan& plan) {
    plan.before(Op::kRename, 1, [&] {
      write(fs::path(game_) / "other.tmp", "another program's code");
      fs::rename(fs::path(game_) / "other.tmp", fs::path(game_) / "GAME.CON");
    });
  };
  auto holds_the_other = [&] {
    for (const auto& [name, state] : state_of(game_)) {
      if (state.ends_with(" another program's code")) return name;
    }
    return std::string();
  };
  std::vector<Op> log;
  ASSERT_EQ(install(saved_meanwhile, &log).status, 0);
  EXPECT_EQ(holds_the_other(), "GAME.002");
  ASSERT_EQ(undo().status, 0);
  EXPECT_EQ(holds_the_other(), "GAME.002");
  EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "player's code");

  // Killed at each call from the exchange until the file has its number.
  const size_t exchange = std::find(log.begin(), log.end(), Op::kRename) - log.begin() + 1;
  for (size_t n = exchange + 1; n <= exchange + 8; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n) + ", " + platform::op_name(log[n - 1]));
    prepare();
    const int status = killed_before(n, saved_meanwhile);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(undo().status, 0);
    EXPECT_NE(holds_the_other(), "") << "another program's file was removed";
    EXPECT_EQ(read_text(fs::path(game_) / "GAME.CON"), "player's code");
  }
}

}  // namespace
