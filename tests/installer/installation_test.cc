// The built installer, end to end: in a real terminal, with piped input, and
// with a game directory that is not there.  The kit holds a patch made by the
// real TILEFIX, and the installer rebuilds TILES012.ART through command.com.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/kit_fixture.h"
#include "tests/installer/terminal_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

class Installation : public KitFixture {};

// Runs the installer in the kit directory in a pane; the shell after it
// records the exit status and the terminal's modes.
std::vector<std::string> pane_command(const std::string& kit, const std::string& path,
                                      const std::string& record) {
  std::string script =
      "trap : INT\n"
      "cd '" + kit + "' || exit 1\n"
      "PATH='" + path + "' LC_ALL=C.UTF-8 '" INSTALLER_PATH "'\n"
      "status=$?\n"
      "stty -a > '" + record + "/stty' 2>&1\n"
      "echo $status > '" + record + "/rc.tmp' && mv '" + record + "/rc.tmp' '" + record + "/rc'\n"
      "exec sleep 600\n";
  return {"sh", "-c", script};
}

bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 400 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fs::exists(path);
}

bool can_use_terminal() { return e2e::on_path("tmux") && e2e::on_path("tic"); }

// 256-colour indexes of the DOS colours as the terminal shows them.
constexpr int kBlack = 0, kBlue = 4, kLightGrey = 7, kLightRed = 9, kLightBlue = 12,
              kYellow = 11, kWhite = 15;

void expect_cell(const e2e::ShownScreen& screen, int column, int row, const std::string& ch,
                 int fg, int bg) {
  const e2e::ShownCell& cell = screen.at(column, row);
  EXPECT_EQ(cell.ch, ch) << "column " << column << ", row " << row;
  if (fg >= 0) {
    EXPECT_EQ(cell.fg, fg) << "column " << column << ", row " << row;
  }
  EXPECT_EQ(cell.bg, bg) << "column " << column << ", row " << row;
}

TEST_F(Installation, InARealTerminal) {
  if (!can_use_terminal()) GTEST_SKIP() << "tmux and tic (ncurses-bin) are needed for this test";
  e2e::TmuxPane pane(pane_command(kit, search_path(), root + "/view"), root + "/view");
  ASSERT_TRUE(pane.wait_for("Press enter without typing anything to quit now")) << pane.text();
  EXPECT_EQ(pane.cursor(), (std::pair{4, 8}));

  // The title bar, cell by cell at its edges, and the prompt.
  e2e::ShownScreen title = pane.shown();
  expect_cell(title, 1, 1, "\u2588", kBlack, kBlue);
  expect_cell(title, 2, 1, "\u2580", kBlack, kBlue);
  expect_cell(title, 78, 1, "\u2580", kBlack, kBlue);
  expect_cell(title, 1, 2, " ", -1, kBlack);
  expect_cell(title, 2, 2, " ", -1, kBlue);
  expect_cell(title, 3, 2, "K", kWhite, kBlue);
  expect_cell(title, 78, 2, " ", -1, kBlue);
  expect_cell(title, 1, 3, "\u2588", kBlack, kBlue);
  expect_cell(title, 78, 3, "\u2584", kBlack, kBlue);
  for (int row = 1; row <= 3; ++row) {
    expect_cell(title, 79, row, " ", -1, kBlack);
    expect_cell(title, 80, row, " ", -1, kBlack);
  }
  EXPECT_EQ(title.row_text(2), "  KRELLTON Install");
  expect_cell(title, 4, 5, "P", kLightGrey, kBlack);
  expect_cell(title, 80, 25, " ", -1, kBlack);  // cleared in black, not the default

  pane.type(game);
  pane.press("Enter");
  ASSERT_TRUE(pane.wait_for("Press any key to continue...")) << pane.text();
  EXPECT_EQ(pane.cursor(), (std::pair{29, 25}));

  // The first page at its pause: the commands in white, the prompt in light
  // red, the rest of the bottom row blank in black after the scroll.
  e2e::ShownScreen first = pane.shown();
  EXPECT_EQ(first.row_text(20), "// RER -map [ACTFMAP.MAP] /Q[y]                                    //");
  expect_cell(first, 3, 20, " ", kLightGrey, kBlack);
  expect_cell(first, 4, 20, "R", kWhite, kBlack);
  expect_cell(first, 31, 20, "]", kWhite, kBlack);
  expect_cell(first, 32, 20, " ", kLightGrey, kBlack);
  expect_cell(first, 69, 20, "/", kLightGrey, kBlack);
  expect_cell(first, 4, 9, "R", kWhite, kBlack);
  expect_cell(first, 19, 9, " ", kLightGrey, kBlack);
  EXPECT_EQ(first.row_text(25), "Press any key to continue...");
  expect_cell(first, 1, 25, "P", kLightRed, kBlack);
  expect_cell(first, 28, 25, ".", kLightRed, kBlack);
  expect_cell(first, 80, 25, " ", -1, kBlack);

  std::vector<std::string> history = lines_of(pane.history());
  expect_tool_lines_between(history);
  EXPECT_EQ(history[find_line(history, "   Copying files to") - 1], "   " + game);
  std::string coloured = pane.history(true);
  size_t copying = coloured.find("Copying files to");
  ASSERT_NE(copying, std::string::npos);
  EXPECT_NE(coloured.rfind("\x1b[94m", copying), std::string::npos);  // light blue
  EXPECT_GT(coloured.rfind("\x1b[94m", copying), coloured.rfind('\n', copying));

  // An arrow key ends the first pause only.
  pane.press("Up");
  ASSERT_TRUE(pane.wait_for("Enjoy capturing!\nPress any key to continue...")) << pane.text();
  EXPECT_FALSE(fs::exists(root + "/view/rc"));
  pane.press("x");
  ASSERT_TRUE(wait_for_file(root + "/view/rc")) << pane.text();
  EXPECT_EQ(read_text(root + "/view/rc"), "0\n");

  e2e::ShownScreen last = pane.shown();
  EXPECT_EQ(last.row_text(24), "Enjoy capturing!");
  expect_cell(last, 1, 24, "E", kYellow, kBlack);
  EXPECT_EQ(last.row_text(25), "");
  expect_cell(last, 1, 25, " ", -1, kBlack);
  EXPECT_EQ(last.row_text(23), "// ************************************************************* //");
  EXPECT_EQ(pane.cursor(), (std::pair{1, 25}));
  expect_installed();
}

// A tool that writes up to the last column without a line end, while a key
// is typed: the installer goes on below on a fresh row as DOS would, and the
// key ends the first pause.
TEST_F(Installation, AKeyTypedWhileTheToolRunsAndAWrapItLeftPending) {
  if (!can_use_terminal()) GTEST_SKIP() << "tmux and tic (ncurses-bin) are needed for this test";
  std::string go = root + "/view/go";
  std::string tool = kit + "/TILEFIX.EXE";
  fs::remove(tool);
  write_file(tool, "#!/bin/sh\necho working\nwhile [ ! -e '" + go +
                       "' ]; do sleep 0.05; done\ncp '" + root + "/oracle/TILES012.ART' TILES012.ART\nprintf '\\r%s' " +
                       std::string(80, 'x') + "\n");
  fs::permissions(tool, fs::perms::owner_all);
  e2e::TmuxPane pane(pane_command(kit, search_path(), root + "/view"), root + "/view");
  ASSERT_TRUE(pane.wait_for("Press enter without typing anything to quit now")) << pane.text();
  pane.type(game);
  pane.press("Enter");
  ASSERT_TRUE(pane.wait_for("working")) << pane.text();
  pane.type("k");
  write_file(go, "");
  ASSERT_TRUE(pane.wait_for("Enjoy capturing!\nPress any key to continue...")) << pane.text();
  std::vector<std::string> history = lines_of(pane.history());
  size_t at = find_line(history, std::string(80, 'x'));
  ASSERT_NE(at, std::string::npos) << pane.history();
  EXPECT_EQ(history[at - 1], "working");
  EXPECT_EQ(history[at + 1], "");
  EXPECT_EQ(history[at + 2], "// ************************************************************* //");
  pane.press("x");
  ASSERT_TRUE(wait_for_file(root + "/view/rc")) << pane.text();
  EXPECT_EQ(read_text(root + "/view/rc"), "0\n");
}

// Ctrl-C in the terminal during a copy: the copy under way is let finish,
// the run takes back every change made so far, says so in one line, and
// ends by the signal (status 130).  The copy is caught under way by its
// temporary; a Ctrl-C that comes after the copies instead reaches the tool
// (a stand-in that waits), which is a failed tool, rolled back too, and the
// attempt is made again.
TEST_F(Installation, CtrlCDuringACopyPutsTheGameDirectoryBack) {
  if (!can_use_terminal()) GTEST_SKIP() << "tmux and tic (ncurses-bin) are needed for this test";
  write_file(kit + "/BIG.DAT", std::string(64 << 20, 'n'));
  write_file(game + "/BIG.DAT", "the game's own data");
  const std::string tool = kit + "/TILEFIX.EXE";
  fs::remove(tool);
  write_file(tool, "#!/bin/sh\nwhile :; do sleep 0.05; done\n");
  fs::permissions(tool, fs::perms::owner_all);
  const auto before = state_of(game);
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    fs::remove(root + "/view/rc");
    e2e::TmuxPane pane(pane_command(kit, search_path(), root + "/view"), root + "/view");
    ASSERT_TRUE(pane.wait_for("Press enter without typing anything to quit now")) << pane.text();
    pane.type(game);
    pane.press("Enter");
    bool under_way = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !under_way && std::chrono::steady_clock::now() < deadline;) {
      for (const auto& e : fs::directory_iterator(game)) {
        under_way = under_way || e.path().filename().string().rfind(".BIG.DAT.tmp", 0) == 0;
      }
    }
    ASSERT_TRUE(under_way) << pane.text();
    pane.press("C-c");
    ASSERT_TRUE(wait_for_file(root + "/view/rc")) << pane.text();
    EXPECT_EQ(state_of(game), before) << pane.text();
    EXPECT_NE(pane.text().find(std::string(kPutBack).substr(3)), std::string::npos) << pane.text();
    caught = read_text(root + "/view/rc") == "130\n";
  }
  EXPECT_TRUE(caught) << "the Ctrl-C never came during the copies";
}

TEST_F(Installation, CtrlCAtThePromptLeavesTheTerminalNormal) {
  if (!can_use_terminal()) GTEST_SKIP() << "tmux and tic (ncurses-bin) are needed for this test";
  e2e::TmuxPane pane(pane_command(kit, search_path(), root + "/view"), root + "/view");
  ASSERT_TRUE(pane.wait_for("Press enter without typing anything to quit now")) << pane.text();
  pane.type("/some");
  pane.press("C-c");
  ASSERT_TRUE(wait_for_file(root + "/view/rc")) << pane.text();
  EXPECT_EQ(read_text(root + "/view/rc"), "130\n");
  std::string modes = read_text(root + "/view/stty");
  std::set<std::string> words;
  std::stringstream in(modes);
  for (std::string word; in >> word;) words.insert(word);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "onlcr"}) {
    EXPECT_TRUE(words.count(mode)) << mode << " is off:\n" << modes;
  }
  EXPECT_FALSE(fs::exists(game + "/GAME.000"));  // nothing was copied
}

// Whether the installer running in `kit` has its terminal give it key by
// key (no ICANON), as it has once it reads the answer.  Before that the
// terminal itself echoes what is typed, and a stop comes before the answer
// began, so nothing is drawn again after it: another case than this test's.
bool installer_reads_keys(const std::string& kit) {
  std::error_code ec;
  const fs::path program = fs::canonical(INSTALLER_PATH, ec);
  const fs::path dir = fs::canonical(kit, ec);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    std::error_code missing;
    if (fs::read_symlink(entry.path() / "exe", missing) != program || missing) continue;
    if (fs::read_symlink(entry.path() / "cwd", missing) != dir || missing) continue;
    fs::path terminal = fs::read_symlink(entry.path() / "fd" / "0", missing);
    if (missing) continue;
    int fd = ::open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    termios modes{};
    bool raw = ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    ::close(fd);
    if (raw) return true;
  }
  return false;
}

bool wait_until_installer_reads_keys(const std::string& kit) {
  for (int i = 0; i < 400 && !installer_reads_keys(kit); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return installer_reads_keys(kit);
}

// Ctrl-Z at the prompt and fg from an interactive shell: the shell's lines
// go, the prompt's row shows the text typed before the stop, and the answer
// is all that was typed, before and after.
TEST_F(Installation, StoppedAndContinuedAtThePrompt) {
  if (!can_use_terminal() || !e2e::on_path("bash")) {
    GTEST_SKIP() << "tmux, tic (ncurses-bin) and bash are needed for this test";
  }
  e2e::TmuxPane pane({"env", "PS1=shell> ", "bash", "--norc", "--noprofile", "-i"},
                     root + "/view");
  ASSERT_TRUE(pane.wait_for("shell>")) << pane.text();
  // The installer itself is the shell's job, as when it is started from a
  // prompt.
  pane.type("cd '" + kit + "' && PATH='" + search_path() + "' LC_ALL=C.UTF-8 '" INSTALLER_PATH "'");
  pane.press("Enter");
  const std::string asked = "install.  Press enter without typing anything to quit now\n\n";
  ASSERT_TRUE(pane.wait_for(asked)) << pane.text();
  ASSERT_TRUE(wait_until_installer_reads_keys(kit)) << pane.text();
  const std::string before = game.substr(0, game.size() - 3);
  pane.type(before);
  ASSERT_TRUE(pane.wait_for(asked + "   " + before + "\n")) << pane.text();
  pane.press("C-z");
  ASSERT_TRUE(pane.wait_for("Stopped")) << pane.text();
  pane.type("fg");
  pane.press("Enter");
  // Drawn again, with nothing of the shell's below it.
  ASSERT_TRUE(pane.wait_for(asked + "   " + before + "\n\n")) << pane.text();
  EXPECT_EQ(pane.text().find("Stopped"), std::string::npos) << pane.text();
  EXPECT_EQ(pane.cursor(), (std::pair{4 + static_cast<int>(before.size()), 8}));
  e2e::ShownScreen redrawn = pane.shown();
  EXPECT_EQ(redrawn.row_text(8), "   " + before);
  expect_cell(redrawn, 4, 8, before.substr(0, 1), kLightGrey, kBlack);

  pane.type(game.substr(before.size()));
  EXPECT_TRUE(pane.wait_for(asked + "   " + game + "\n")) << pane.text();
  pane.press("Enter");
  ASSERT_TRUE(pane.wait_for("Press any key to continue...")) << pane.text();
  std::vector<std::string> history = lines_of(pane.history());
  size_t copying = find_line(history, "   Copying files to");
  ASSERT_NE(copying, std::string::npos) << pane.history();
  EXPECT_EQ(history[copying], "   Copying files to \"" + game + "\"...");
  EXPECT_EQ(history[copying - 1], "   " + game);
  pane.press("x");
  ASSERT_TRUE(pane.wait_for("Enjoy capturing!\nPress any key to continue...")) << pane.text();
  pane.press("x");
  ASSERT_TRUE(pane.wait_for("shell>")) << pane.text();
  pane.type("echo $? > '" + root + "/view/rc'");
  pane.press("Enter");
  ASSERT_TRUE(wait_for_file(root + "/view/rc")) << pane.text();
  EXPECT_EQ(read_text(root + "/view/rc"), "0\n");
  expect_installed();
}

// A game directory whose name holds control characters, C0 and C1: every
// line that quotes it shows each of them as '?', in a UTF-8 locale and in
// one that takes each byte for a character.
// Every file in the game directory and the kit, by name, with its content.
std::map<std::string, std::string> contents_under(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().string()] = read_text(e.path().string());
  }
  return files;
}

// An answer with control characters is refused; the lines that quote it
// show each of them as '?'.
TEST_F(Installation, ControlCharactersInTheNameShowAsQuestionMarks) {
  std::string odd = root + "/g\x1b" "a\xc2\x9b" "m\x85" "e";
  fs::rename(game, odd);
  game = odd;
  struct Case {
    const char* locale;
    std::string shown;
  };
  const Case cases[] = {
      {"LC_ALL=C.UTF-8", root + "/g?a?m?e"},
      {"LC_ALL=C", root + "/g?a\xc2?m?e"},
  };
  const auto before = contents_under(root);
  for (const Case& c : cases) {
    test_support::Ended finished = e2e::run({INSTALLER_PATH}, kit, game + "\n",
                                            {"PATH=" + search_path(), c.locale});
    EXPECT_EQ(finished.status, 1) << finished.out;
    std::vector<std::string> shown = lines_of(finished.out);
    size_t refused = find_line(shown, "   The game directory \"" + c.shown + "\" was not found.");
    ASSERT_NE(refused, std::string::npos) << c.locale << "\n" << finished.out;
    EXPECT_EQ(shown[refused - 1], "   " + c.shown) << c.locale;
    // None of the name's control bytes (the title bar's blocks in UTF-8
    // have continuation bytes of 0x80 to 0x9F of their own).
    for (char byte : {'\x1b', '\x9b', '\x85'}) {
      EXPECT_EQ(finished.out.find(byte), std::string::npos) << c.locale << ": " << int{byte};
    }
  }
  EXPECT_EQ(contents_under(root), before);
}

TEST_F(Installation, WithTheAnswerPipedIn) {
  test_support::Ended finished =
      e2e::run({INSTALLER_PATH}, kit, game + "\n", {"PATH=" + search_path(), "TERM=xterm"});
  EXPECT_EQ(finished.status, 0) << finished.out;
  EXPECT_EQ(finished.out.find('\x1b'), std::string::npos) << "escape sequences in plain output";
  std::vector<std::string> shown = lines_of(finished.out);
  expect_tool_lines_between(shown);
  EXPECT_EQ(shown.back(), "Press any key to continue...");
  EXPECT_EQ(shown[find_line(shown, "Enjoy capturing!") + 1], "Press any key to continue...");
  expect_installed();
}

// The report of the failed copy, and then the rollback's line: every
// change taken back (the first copy, the tool's backup), the journal gone.
TEST_F(Installation, AFileSizeLimitEndsTheRunWithTheFullDiskReport) {
  // The tool (over 64 KiB) is copied second; the copy stops at the limit,
  // after the game's own tool was backed up.
  write_file(game + "/TILEFIX.EXE", "the game's old tool");
  const auto before = state_of(game);
  test_support::Ended finished =
      e2e::run({"/bin/sh", "-c", "ulimit -f 128 && exec \"$0\"", INSTALLER_PATH}, kit, game + "\n",
               {"PATH=" + search_path()});
  EXPECT_EQ(finished.status, 101) << finished.out;
  std::vector<std::string> shown = lines_of(finished.out);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], "Runtime error 101 at 0001:0AE4.");
  EXPECT_EQ(shown.back(), kPutBack);
  EXPECT_EQ(state_of(game), before);
}

TEST_F(Installation, EndOfInputAtThePromptIsAnEmptyAnswer) {
  test_support::Ended finished = e2e::run({INSTALLER_PATH}, kit, "", {"PATH=" + search_path()});
  EXPECT_EQ(finished.status, 0) << finished.out;
  EXPECT_EQ(finished.out.find("Copying"), std::string::npos);
  EXPECT_FALSE(fs::exists(game + "/GAME.000"));
}

// An answer that names no directory that is there, or that is not what was
// given: one light red line, nothing copied anywhere, nothing run, status 1.
TEST_F(Installation, AnAnswerThatNamesNoGameDirectoryIsRefused) {
  // A piped line that the input cuts at 126 characters right after an
  // existing directory: cut, it named that directory's parent.
  const std::string parent = root + "/" + std::string(125 - root.size() - 1, 'p');
  const std::string intended = parent + "/duke";
  fs::create_directories(intended);
  struct Case {
    const char* title;
    std::string answer;
  };
  const Case cases[] = {
      {"a mistyped directory", root + "/gmae"},
      {"its parent missing too", root + "/missing/game"},
      {"spaces", "  "},
      {"a file", game + "/DUKE3D.GRP"},
      {"longer than a line", intended},
      {"a NUL byte", game + std::string(1, '\0') + "/elsewhere"},
      {"an escape", game + "\x1b[2J"},
  };
  const auto before = contents_under(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    test_support::Ended finished = e2e::run({INSTALLER_PATH}, kit, c.answer + "\n", {"PATH=" + search_path()});
    EXPECT_EQ(finished.status, 1) << finished.out;
    std::vector<std::string> shown = lines_of(finished.out);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("   The game directory \"", 0), 0u) << shown.back();
    EXPECT_EQ(shown.back().substr(shown.back().size() - 16), "\" was not found.");
    EXPECT_EQ(finished.out.find("Copying"), std::string::npos);
    EXPECT_EQ(finished.out.find(tool_lines.front()), std::string::npos);
    EXPECT_EQ(contents_under(root), before);
    EXPECT_FALSE(fs::exists(root + "/missing"));
    EXPECT_TRUE(fs::is_empty(intended));
  }
  // As typed and named in full, the line is shown plainly, control
  // characters as "?".
  test_support::Ended finished = e2e::run({INSTALLER_PATH}, kit, root + "/gmae\n", {"PATH=" + search_path()});
  EXPECT_EQ(lines_of(finished.out).back(), "   The game directory \"" + root + "/gmae\" was not found.");
  finished = e2e::run({INSTALLER_PATH}, kit, game + "\x1b[2J\n", {"PATH=" + search_path()});
  EXPECT_EQ(lines_of(finished.out).back(), "   The game directory \"" + game + "?[2J\" was not found.");
}

}  // namespace
