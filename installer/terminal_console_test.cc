#include "installer/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/terminal_writer.h"

namespace {

TerminalSetup colour_terminal() {
  TerminalSetup setup;
  setup.escapes = true;
  setup.colour = true;
  setup.utf8 = true;
  return setup;
}

// A console writing into a pipe and reading from another, so that every byte
// it sends can be looked at.
class PipedConsole {
 public:
  explicit PipedConsole(const TerminalSetup& setup, const std::string& input = "") {
    EXPECT_EQ(::pipe(out_), 0);
    EXPECT_EQ(::pipe(in_), 0);
    ::fcntl(out_[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(::write(in_[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in_[1]);
    console_ = std::make_unique<TerminalConsole>(in_[0], out_[1], setup);
  }
  ~PipedConsole() {
    console_.reset();
    for (int fd : {out_[0], out_[1], in_[0]}) ::close(fd);
  }
  TerminalConsole& operator*() { return *console_; }
  TerminalConsole* operator->() { return console_.get(); }
  // What the console has sent since the last look.
  std::string sent() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }

 private:
  int out_[2] = {-1, -1};
  int in_[2] = {-1, -1};
  std::unique_ptr<TerminalConsole> console_;
};

TEST(TerminalConsole, ColoursAreSentAsTheWholeStateInTheAnsiPalette) {
  PipedConsole console(colour_terminal());
  struct Step {
    bool background;
    int colour;
    std::string sent;
  };
  const Step steps[] = {
      {true, 0, "\x1b[0;37;40m"},   // light grey on an explicit black
      {false, 9, "\x1b[0;94;40m"},  // light blue
      {true, 1, "\x1b[0;94;44m"},   // blue background
      {false, 4, "\x1b[0;31;44m"},  // red
      {false, 6, "\x1b[0;33;44m"},  // brown
      {false, 14, "\x1b[0;93;44m"}, // yellow
      {false, 12, "\x1b[0;91;44m"}, // light red
      {false, 0, "\x1b[0;30;44m"},
      {false, 0, ""},               // no change, nothing sent
      {true, 3, "\x1b[0;30;46m"},   // cyan
  };
  for (const Step& step : steps) {
    if (step.background) {
      console->set_background(step.colour);
    } else {
      console->set_text_colour(step.colour);
    }
    EXPECT_EQ(console.sent(), step.sent) << step.colour;
  }
  // Whatever a child program did to the terminal's colours, the console's
  // own are in force again after it.
  console->child_ended();
  EXPECT_EQ(console.sent(), "\x1b[0;30;46m");
  console->restore();
  EXPECT_EQ(console.sent(), "\x1b[0m");
}

TEST(TerminalConsole, ScreenOperationsAndTheWrapAfterColumn80) {
  PipedConsole console(colour_terminal());
  console->clear_screen();
  EXPECT_EQ(console.sent(), "\x1b[2J\x1b[H");
  console->insert_line();
  EXPECT_EQ(console.sent(), "\x1b[L");
  console->write_text(std::string(81, 'x'));
  EXPECT_EQ(console.sent(), std::string(80, 'x') + "\r\nx");
  EXPECT_EQ(console->cursor_row(), 2);
  console->write_line_end();
  EXPECT_EQ(console.sent(), "\r\n");
  console->move_cursor(5, 3);
  EXPECT_EQ(console.sent(), "\x1b[5G");  // same row: only the column
  console->move_cursor(2, 7);
  EXPECT_EQ(console.sent(), "\x1b[7;2H");
  for (auto [column, row] : {std::pair{0, 7}, {81, 7}, {1, 0}, {1, 26}}) {
    console->move_cursor(column, row);
  }
  EXPECT_EQ(console.sent(), "");
  EXPECT_EQ(console->cursor_row(), 7);
  // 79 columns from column 2, the last one a two-byte character: the wrap
  // comes right after it.
  console->write_text(std::string(78, 'y') + "\xc3\xa9" + "z");
  EXPECT_EQ(console.sent(), std::string(78, 'y') + "\xc3\xa9\r\nz");
  // A C1 control shows in one column, as its '?'.
  console->move_cursor(2, 7);
  console.sent();
  console->write_text(std::string(78, 'y') + "\xc2\x85" + "z");
  EXPECT_EQ(console.sent(), std::string(78, 'y') + "?\r\nz");
}

TEST(TerminalConsole, CharactersForTheTerminal) {
  struct Case {
    bool utf8;
    std::string text;
    std::string sent;
  };
  const Case cases[] = {
      {true, "\xdb\xdf\xdc", "\u2588\u2580\u2584"},
      {false, "\xdb\xdf\xdc", "#\"_"},
      {true, "caf\xc3\xa9", "caf\xc3\xa9"},
      {true, "a\x1b[2Jb\tc\x7f", "a?[2Jb?c?"},  // no control code reaches the terminal
      {true, "\xe9t\xe9", "?t?"},               // not UTF-8
      {false, "\xe9t\xe9", "\xe9t\xe9"},        // the locale's own characters
      // C1 controls: U+0080 to U+009F in UTF-8, bytes 0x80 to 0x9F otherwise.
      {true, "a\xc2\x9b" "2Jb\xc2\x80\xc2\x9f", "a?2Jb??"},
      {true, "\xc2\xa0\xe2\x80\xa6", "\xc2\xa0\xe2\x80\xa6"},  // U+00A0, U+2026
      {true, "\x9b" "2J", "?2J"},
      {false, "a\x9b" "2J\x80\x85\x9f\xa0", "a?2J???\xa0"},
      {false, "\xc2\x9b" "2J", "\xc2?2J"},
      {false, "\xe2\x80\xa6", "\xe2?\xa6"},  // a C1 byte inside a UTF-8 shape
      {false, "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    TerminalSetup setup = colour_terminal();
    setup.utf8 = c.utf8;
    PipedConsole console(setup);
    console->write_text(c.text);
    EXPECT_EQ(console.sent(), c.sent) << testing::PrintToString(c.text);
  }
}

TEST(TerminalConsole, NoColourKeepsTheOtherSequences) {
  TerminalSetup setup = colour_terminal();
  setup.colour = false;
  PipedConsole console(setup);
  console->set_background(1);
  console->set_text_colour(15);
  console->clear_screen();
  console->insert_line();
  console->write_text("a");
  console->restore();
  EXPECT_EQ(console.sent(), "\x1b[2J\x1b[H\x1b[La");
}

TEST(TerminalConsole, PlainTextHasNoEscapeSequences) {
  TerminalSetup setup;
  setup.utf8 = true;
  PipedConsole console(setup);
  console->set_background(1);
  console->set_text_colour(15);
  console->clear_screen();
  console->write_text("ab");
  console->insert_line();
  console->move_cursor(5, console->cursor_row());  // forward: blanks
  console->write_text("c");
  console->move_cursor(1, console->cursor_row());  // back: a new line
  console->write_text(std::string(81, 'x'));       // no wrap of its own
  console->write_line_end();
  console->restore();
  EXPECT_EQ(console.sent(), "ab  c\n" + std::string(81, 'x') + "\n");
}

TEST(TerminalConsole, StreamInputGivesLinesAndKeysAndPassesAtItsEnd) {
  TerminalSetup setup;
  std::string input = "C:\\GAME\r\n" + std::string(200, 'z') + "\nkx\x1b[Ay";
  PipedConsole console(setup, input);
  EXPECT_EQ(console->read_line(), "C:\\GAME");
  EXPECT_EQ(console.sent(), "C:\\GAME\n");  // the answer shows as if typed
  // One past what a line takes: the run refuses it rather than use it cut.
  EXPECT_EQ(console->read_line(), std::string(127, 'z'));
  console.sent();
  for (std::string expected : {"k", "x", "\x1b[A", "y"}) {
    ASSERT_TRUE(console->key_waiting()) << testing::PrintToString(expected);
    console->take_key();
  }
  // The end of the input: every pause passes, every line is empty.
  EXPECT_TRUE(console->key_waiting());
  console->take_key();
  EXPECT_TRUE(console->key_waiting());
  EXPECT_EQ(console->read_line(), "");
  EXPECT_EQ(console.sent(), "\n");
}

TEST(TerminalConsole, StreamLineWithoutItsLineEnd) {
  PipedConsole console(TerminalSetup{}, "/games/duke");
  EXPECT_EQ(console->read_line(), "/games/duke");
  EXPECT_TRUE(console->key_waiting());
}

tcflag_t local_flags(int fd) {
  termios modes{};
  ::tcgetattr(fd, &modes);
  return modes.c_lflag;
}

// Reads the master side until `text` has come, for up to five seconds.
std::string read_until(int fd, const std::string& text) {
  std::string bytes;
  for (int waited = 0; bytes.find(text) == std::string::npos && waited < 5000; waited += 50) {
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, 50) > 0) {
      char buffer[256];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, n);
    }
  }
  return bytes;
}

TEST(TerminalConsole, AfterAChildTheCursorIsAskedForAndTypedKeysStay) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const tcflag_t normal = local_flags(slave);
  ASSERT_TRUE(normal & ICANON);
  {
    TerminalSetup setup = colour_terminal();
    setup.input_is_terminal = true;
    TerminalConsole console(slave, slave, setup);
    // The terminal: a key typed while the child ran, the report of a wrap left
    // pending on row 7, and another key after it.
    std::string seen;
    std::thread terminal([&] {
      seen = read_until(master, "\x1b[6n");
      std::string answer = "k\x1b[7;81R\x1b[B";
      (void)!::write(master, answer.data(), answer.size());
    });
    console.child_ended();
    terminal.join();
    EXPECT_NE(seen.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(read_until(master, "\n").find("\r\n"), std::string::npos);
    EXPECT_EQ(console.cursor_row(), 8);
    EXPECT_EQ(local_flags(slave), normal);  // the child's mode between reads

    ASSERT_TRUE(console.key_waiting());
    tcflag_t raw = local_flags(slave);
    EXPECT_FALSE(raw & ICANON);
    EXPECT_FALSE(raw & ECHO);
    EXPECT_TRUE(raw & ISIG);  // Ctrl-C still interrupts
    console.take_key();        // "k"
    EXPECT_EQ(local_flags(slave), normal);
    ASSERT_TRUE(console.key_waiting());
    console.take_key();        // Down, as one key
    EXPECT_FALSE(console.key_waiting());
  }
  EXPECT_EQ(local_flags(slave), normal);
  ::close(master);
  ::close(slave);
}

// A terminal that answers only after child_ended has stopped waiting: its
// answer, when it comes, is no key press, so the pause waits for the real one.
TEST(TerminalConsole, ALateCursorReportIsNoKeyPress) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    TerminalSetup setup = colour_terminal();
    setup.input_is_terminal = true;
    TerminalConsole console(slave, slave, setup);
    console.child_ended();  // nothing answers
    EXPECT_NE(read_until(master, "\x1b[6n").find("\x1b[6n"), std::string::npos);
    std::string late = "\x1b[9;12Rk";
    ASSERT_EQ(::write(master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    ASSERT_TRUE(console.key_waiting());
    console.take_key();  // "k"
    EXPECT_FALSE(console.key_waiting());
    EXPECT_EQ(console.cursor_row(), 1);  // a late answer moves nothing
  }
  ::close(master);
  ::close(slave);
}

// A console reading typed keys on a pseudo-terminal of 80x25, and the
// terminal's side, where the keys are typed and what the console sent is read.
class PtyConsole {
 public:
  explicit PtyConsole(TerminalSetup setup) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    // The bytes as the console sent them, without the line discipline's
    // carriage returns.
    termios modes{};
    ::tcgetattr(slave_, &modes);
    modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ::tcsetattr(slave_, TCSANOW, &modes);
    setup.input_is_terminal = true;
    console_ = std::make_unique<TerminalConsole>(slave_, slave_, setup);
  }
  ~PtyConsole() {
    console_.reset();
    ::close(master_);
    ::close(slave_);
  }
  TerminalConsole* operator->() { return console_.get(); }

  // Types `keys` once the console reads raw key presses, so that the line
  // discipline edits none of them.
  void type(const std::string& keys) {
    for (int waited = 0; (local_flags(slave_) & ICANON) && waited < 5000; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything the console has sent, once it holds `wanted` (for up to five
  // seconds).
  const std::string& sent_until(const std::string& wanted) {
    sent_ += read_until(master_, wanted, sent_);
    return sent_;
  }

 private:
  // Reads the master side until `before` and what is read hold `text`.
  static std::string read_until(int fd, const std::string& text, const std::string& before) {
    std::string bytes;
    for (int waited = 0; (before + bytes).find(text) == std::string::npos && waited < 5000;
         waited += 50) {
      pollfd poller{fd, POLLIN, 0};
      if (::poll(&poller, 1, 50) > 0) {
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, n);
      }
    }
    return bytes;
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
  std::string sent_;
};

TEST(TerminalConsole, TypedControlCharactersEchoAsOneQuestionMarkEach) {
  struct Case {
    bool utf8;
    std::string keys;
    std::string line;
    std::string sent;
  };
  const Case cases[] = {
      {true, "a\xc2\x85\x7f" "b\x9b\r", "ab\x9b", "a?\b \bb?\r\n"},
      // Outside UTF-8 a press in the shape of a UTF-8 character with a C1 byte
      // in it shows in three columns, and Backspace takes all three back.
      {false, "a\xe2\x80\xa6\x7f\x85\r", "a\x85", "a\xe2?\xa6\b \b\b \b\b \b?\r\n"},
  };
  for (const Case& c : cases) {
    TerminalSetup setup = colour_terminal();
    setup.colour = false;
    setup.utf8 = c.utf8;
    PtyConsole console(setup);
    std::thread terminal([&] { console.type(c.keys); });
    EXPECT_EQ(console->read_line(), c.line) << testing::PrintToString(c.keys);
    terminal.join();
    EXPECT_EQ(console.sent_until(c.sent), c.sent) << testing::PrintToString(c.keys);
  }
}

// Ctrl-Z and fg at the prompt: the shell wrote over the screen meanwhile, so
// the return draws the prompt's row again before the next key is echoed.
TEST(TerminalConsole, AReturnFromAStopDrawsTheTypedLineAgain) {
  install_terminal_restore();  // notes the continue signal
  struct Case {
    bool escapes;
    std::string before;  // up to the stop
    std::string redrawn;
  };
  const Case cases[] = {
      {true, "\x1b[0;37;40mName:\r\n\r\n   ab", "\x1b[0;37;40m\x1b[3;1H\x1b[J   ab"},
      {false, "Name:\n\n   ab", "\n   ab"},  // no way back up: a fresh line
  };
  for (const Case& c : cases) {
    TerminalSetup setup = colour_terminal();
    setup.escapes = setup.colour = c.escapes;
    PtyConsole console(setup);
    console->set_background(0);
    console->set_text_colour(7);
    console->write_text("Name:");
    console->write_line_end();
    console->write_line_end();
    console->write_text("   ");
    pthread_t reader = pthread_self();
    std::thread terminal([&] {
      console.type("ab");
      console.sent_until(c.before);
      ::pthread_kill(reader, SIGCONT);
      console.sent_until(c.before + c.redrawn);
      console.type("c\r");
    });
    EXPECT_EQ(console->read_line(), "abc");
    terminal.join();
    std::string line_end = c.escapes ? "\r\n" : "\n";
    std::string all = c.before + c.redrawn + "c" + line_end;
    EXPECT_EQ(console.sent_until(all), all);
  }
}

// The writer draws a line again on the row that its prompt is on now.
TEST(TerminalWriter, RedrawnLineStartsAtItsPromptsRow) {
  struct Case {
    const char* what;
    bool escapes;
    int rows;
    int column;  // where the prompt was written on row `row`
    int row;
    std::string prompt;
    std::string typed;
    std::string redrawn;
  };
  const std::string wrapped = std::string(78, 'x');
  const Case cases[] = {
      {"after a line end", true, 25, 1, 8, "   ", "ab", "\x1b[8;1H\x1b[J   ab"},
      {"after a move", true, 25, 5, 4, "> ", "ab", "\x1b[4;5H\x1b[J> ab"},
      {"empty so far", true, 25, 1, 8, "   ", "", "\x1b[8;1H\x1b[J   "},
      {"wrapped from the bottom row", true, 25, 1, 25, "   ", wrapped,
       "\x1b[24;1H\x1b[J   " + std::string(77, 'x') + "\r\nx"},
      {"scrolled off the top", true, 1, 1, 1, "   ", wrapped,
       "\r\n\x1b[J   " + std::string(77, 'x') + "\r\nx"},
      {"plain text", false, 25, 1, 8, "   ", "ab", "\n   ab"},
  };
  for (const Case& c : cases) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    TerminalSetup setup;
    setup.escapes = c.escapes;
    setup.utf8 = true;
    setup.rows = c.rows;
    TerminalWriter writer(out[1], setup);
    if (c.column == 1) {
      for (int row = 1; row < c.row; ++row) writer.write_line_end();
    } else {
      writer.move_cursor(c.column, c.row);
    }
    writer.write_text(c.prompt);
    writer.start_line();
    writer.write_text(c.typed);
    char buffer[4096];
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    // Twice: the first redraw leaves the line where the second finds it.
    for (int time = 1; time <= 2; ++time) {
      writer.redraw_line(c.typed);
      std::string sent;
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, n);
      EXPECT_EQ(sent, c.redrawn) << c.what << ", time " << time;
    }
    ::close(out[0]);
    ::close(out[1]);
  }
}

}  // namespace
