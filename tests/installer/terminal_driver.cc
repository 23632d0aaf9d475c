/*
 * Runs programs for the tests, either with piped input or in a tmux pane of 80 by 25 cells, and
 * reports what they show. The TmuxPane constructor starts a private server, and the other methods
 * reach it through the same server name and socket directory until the destructor kills it. Text
 * and cursor come from tmux commands. For colours cell by cell, shown attaches a second client on
 * a pseudo-terminal and lets Viewer turn the bytes drawn there into a screen.
 */
#include "tests/installer/terminal_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The size must agree with cols and lines in the terminfo entry and with -x and -y of new-session.
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr auto kPatience = std::chrono::seconds(20);

// A viewer terminal without background colour erase, erase-line or
// erase-characters, so that the server draws every cell as a cursor move, its
// colours and its character.
constexpr char kViewerTerminfo[] =
    "testview|minimal viewer terminal for tests,\n"
    "\tam, xenl, cols#80, lines#25, colors#256, pairs#65536,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n"
    "\tsetaf=\\E[38;5;%p1%dm, setab=\\E[48;5;%p1%dm, op=\\E[39;49m,\n"
    "\tsgr0=\\E[0m, bold=\\E[1m, rev=\\E[7m, smul=\\E[4m, blink=\\E[5m,\n"
    "\tcr=\\r, cud1=\\n, ind=\\n,\n";

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The pointers lead into `strings`, which must outlive them unchanged; the null at the end is what
// execvp stops at.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string trim_end(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A terminal that understands what the server sends to the viewer terminal.
class Viewer {
 public:
  Viewer() { clear(); }

  // Parses `bytes` from the start; an unfinished sequence at the end waits.
  void parse(const std::string& bytes) {
    // Each call draws again from a blank screen, so the caller passes all bytes read so far, not
    // just the new ones.
    clear();
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        size_t used = sequence(bytes, i);
        if (used == 0) return;
        i += used;
      } else if (c == '\r') {
        column_ = 1;
        ++i;
      } else if (c == '\n') {
        line_feed();
        ++i;
      } else if (c == '\b') {
        if (column_ > 1) --column_;
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        ++i;
      } else {
        // The lead byte of a UTF-8 character tells its length: 0xE2 is at least 0xE0 but below
        // 0xF0, so three bytes. A character cut off at the end waits for the next call.
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + length > bytes.size()) return;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  ShownScreen screen() const { return screen_; }

 private:
  void clear() {
    screen_.cells.assign(kRows, std::vector<ShownCell>(kColumns));
    column_ = 1;
    row_ = 1;
    wrap_pending_ = false;
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ < kRows) {
      ++row_;
      return;
    }
    // On the bottom row the screen scrolls: the top row is dropped, an empty one is added, and
    // row_ stays at 25.
    screen_.cells.erase(screen_.cells.begin());
    screen_.cells.emplace_back(kColumns);
  }

  void put(const std::string& ch) {
    // A character in the last column leaves the cursor there and only notes the wrap, as xenl in
    // the terminfo entry promises. The 80th character stays in its row and the 81st starts the
    // next one. Wrapping at once would scroll the screen when the bottom right cell is drawn.
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
    }
    screen_.cells[row_ - 1][column_ - 1] = ShownCell{ch, fg_, bg_};
    if (column_ < kColumns) {
      ++column_;
    } else {
      wrap_pending_ = true;
    }
  }

  void select_graphics(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      int p = params[k];
      if (p == 0) {
        fg_ = bg_ = -1;
      } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
        (p == 38 ? fg_ : bg_) = params[k + 2];
        // Skips the 5 and the colour number. In 38;5;44 the 44 would otherwise be read again, as
        // background 4.
        k += 2;
      } else if (p == 39) {
        fg_ = -1;
      } else if (p == 49) {
        bg_ = -1;
      } else if (p >= 30 && p <= 37) {
        fg_ = p - 30;
      } else if (p >= 40 && p <= 47) {
        bg_ = p - 40;
      } else if (p >= 90 && p <= 97) {
        // The bright colours follow the eight plain ones, so 94 gives 12.
        fg_ = p - 90 + 8;
      }
    }
  }

  // The length of the escape sequence at bytes[i], 0 when it is unfinished.
  size_t sequence(const std::string& bytes, size_t i) {
    if (i + 1 >= bytes.size()) return 0;
    char kind = bytes[i + 1];
    // A character set choice has one more byte after the bracket, three in all.
    if (kind == '(' || kind == ')') return i + 2 < bytes.size() ? 3 : 0;
    if (kind != '[') return 2;
    // A byte from 0x40 to 0x7E ends the sequence. For ESC [ 5 ; 1 0 H the end is i + 6, the body
    // is "5;10", and the length returned is 7.
    size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end >= bytes.size()) return 0;
    std::string body = bytes.substr(i + 2, end - i - 2);
    char final = bytes[end];
    if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '=')) {
      return end - i + 1;  // private modes and queries: nothing to draw
    }
    std::vector<int> params;
    std::stringstream fields(body);
    for (std::string field; std::getline(fields, field, ';');) {
      params.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    }
    // A sequence without numbers counts as one 0, so ESC [ m resets the colours and ESC [ H goes
    // to the top left.
    if (params.empty()) params.push_back(0);
    if (final == 'H') {
      // Positions count from 1 and a 0 means 1; the clamp keeps the indexes in put inside the
      // cells.
      row_ = std::clamp(params[0] == 0 ? 1 : params[0], 1, kRows);
      column_ = std::clamp(params.size() > 1 && params[1] > 0 ? params[1] : 1, 1, kColumns);
      wrap_pending_ = false;
    } else if (final == 'J' && params[0] == 2) {
      screen_.cells.assign(kRows, std::vector<ShownCell>(kColumns));
    } else if (final == 'm') {
      select_graphics(params);
    }
    return end - i + 1;
  }

  ShownScreen screen_;
  int column_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
  // -1 stands for the terminal's default colour.
  int fg_ = -1;
  int bg_ = -1;
};

// Together with the process id, this gives each pane of a test process a server name of its own.
std::atomic<int> g_servers{0};

}  // namespace

// `argv` must hold at least the program, which is its element 0. What the program writes to stderr
// arrives in `out` too.
test_support::Ended run(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& input, const std::vector<std::string>& env) {
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  return test_support::run(argv[0], args, {.cwd = cwd, .env = env, .input = input, .merge_err = true});
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry is skipped, so an unset PATH finds nothing.
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A file that cannot be opened reads as an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `row` counts from 1. Blanks at the end are cut, so the result can be compared with a line of
// text().
std::string ShownScreen::row_text(int row) const {
  std::string text;
  for (const ShownCell& cell : cells[row - 1]) text += cell.ch;
  return trim_end(text);
}

TmuxPane::TmuxPane(const std::vector<std::string>& argv, const std::string& work) {
  ::unsetenv("TMUX");  // a server of our own, also when the tests run inside tmux
  // The server's socket lies in the test's own directory and goes with it.
  socket_dir_ = "TMUX_TMPDIR=" + work;
  server_ = "installer-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(g_servers++);
  std::string config = work + "/tmux.conf";
  // No status line from the start, so the program sees 25 rows at once.
  write_text(config, "set -g status off\nset -g history-limit 5000\n");
  write_text(work + "/testview.src", kViewerTerminfo);
  terminfo_ = work + "/terminfo";
  std::filesystem::create_directories(terminfo_);
  test_support::Ended compiled = run({"tic", "-x", "-o", terminfo_, work + "/testview.src"}, "");
  // Only shown needs the entry, and it throws when terminfo_ is empty; the other methods work
  // without it.
  if (compiled.status != 0) terminfo_.clear();
  std::vector<std::string> args = {"tmux", "-u", "-L", server_, "-f", config,
                                   "new-session", "-d", "-x", "80", "-y", "25"};
  args.insert(args.end(), argv.begin(), argv.end());
  test_support::Ended started = run(args, "", "", {socket_dir_});
  if (started.status != 0) throw std::runtime_error("tmux did not start: " + started.out);
}

// The server is detached from this process and could outlive the test while the pane's program
// runs.
TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

// The exit status is not passed on; an error message from tmux comes back as ordinary lines.
std::vector<std::string> TmuxPane::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"tmux", "-u", "-L", server_};
  command.insert(command.end(), args.begin(), args.end());
  test_support::Ended finished = run(command, "", "", {socket_dir_});
  std::vector<std::string> lines;
  std::stringstream out(finished.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

std::string TmuxPane::text() {
  std::string joined;
  for (const std::string& line : tmux({"capture-pane", "-p"})) joined += trim_end(line) + "\n";
  return joined;
}

std::string TmuxPane::history(bool colours) {
  std::vector<std::string> args = {"capture-pane", "-p", "-S", "-"};
  if (colours) args.push_back("-e");
  std::string joined;
  for (const std::string& line : tmux(args)) joined += line + "\n";
  return joined;
}

bool TmuxPane::wait_for(const std::string& wanted) {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    // Text already on the screen counts as well, so waiting for something shown earlier returns at
    // once.
    if (text().find(wanted) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// With -l tmux types the characters as they are; without it, a word such as Enter would be pressed
// as a key.
void TmuxPane::type(const std::string& literal) { tmux({"send-keys", "-l", literal}); }

void TmuxPane::press(const std::string& key_name) { tmux({"send-keys", key_name}); }

std::pair<int, int> TmuxPane::cursor() {
  std::vector<std::string> lines = tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"});
  int x = -1, y = -1;
  if (!lines.empty()) std::sscanf(lines[0].c_str(), "%d %d", &x, &y);
  // tmux counts from 0, the result from 1. Without an answer from tmux both values are 0, which is
  // no place on the screen.
  return {x + 1, y + 1};
}

ShownScreen TmuxPane::shown() {
  if (terminfo_.empty()) throw std::runtime_error("the viewer's terminfo entry did not compile");
  // Taken before the viewer attaches, as the text its drawing must reach. The pane should stand
  // still meanwhile: if its text changes, the match may never come and the loop runs until its
  // deadline.
  std::vector<std::string> expected;
  std::stringstream rows(text());
  for (std::string line; std::getline(rows, line);) expected.push_back(line);

  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // putenv keeps pointers to these strings instead of copying them, so they must live until
  // execvp.
  std::string term_value = "TERM=testview", terminfo_value = "TERMINFO=" + terminfo_;
  // The viewer only watches: -r makes it read-only, and ignore-size keeps it from having a say in
  // the window's size.
  std::vector<std::string> args = {"tmux", "-u", "-L", server_, "attach", "-r", "-f", "ignore-size"};
  std::vector<char*> arg_pointers = c_strings(args);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    ::close(slave);
    ::putenv(term_value.data());
    ::putenv(socket_dir_.data());
    ::putenv(terminfo_value.data());
    ::execvp(arg_pointers[0], arg_pointers.data());
    ::_exit(127);
  }
  ::close(slave);

  // Reads until the drawing holds the pane's text and then nothing more comes
  // for a moment: the whole screen has been drawn.
  std::string bytes;
  Viewer viewer;
  bool complete = false;
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    pollfd poller{master, POLLIN, 0};
    // Before the match, a pause of 100 ms triggers a comparison; after it, 300 ms of silence ends
    // the loop.
    int ready = ::poll(&poller, 1, complete ? 300 : 100);
    if (ready > 0) {
      char buffer[8192];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      // End of file or an error means that the client has closed its side, so nothing more will
      // come.
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (complete) break;
    viewer.parse(bytes);
    ShownScreen screen = viewer.screen();
    complete = true;
    for (int row = 1; row <= kRows; ++row) {
      // Rows beyond the captured text must be empty.
      std::string want = row <= static_cast<int>(expected.size()) ? expected[row - 1] : "";
      if (screen.row_text(row) != want) complete = false;
    }
  }
  ::kill(pid, SIGTERM);
  // The client has been told to end; waiting for it keeps it from staying behind as a zombie.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // Bytes may have come after the last comparison, so the whole stream is parsed once more.
  viewer.parse(bytes);
  return viewer.screen();
}

}  // namespace e2e
