#include "installer/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/key_input.h"

namespace {

// A lone Escape is told from the start of a longer sequence by this pause.
constexpr int kSequenceWaitMs = 50;
// How long a key pause sleeps between looks at the keyboard.
constexpr int kKeyPollMs = 100;
// How long a terminal may take to say where its cursor is.
constexpr int kCursorReportWaitMs = 500;

// DOS palette index to ANSI colour index: blue and red, cyan and brown swap.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the signal handlers and the exit handler need to put the terminal back;
// only async-signal-safe calls touch it there.
struct RestoreState {
  int in_fd = 0;
  int out_fd = 1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t raw_active = 0;
  volatile sig_atomic_t coloured = 0;
  char colours[32] = {};
  volatile sig_atomic_t colours_length = 0;
};
RestoreState g_restore;

void write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed terminal or pipe: nothing more can be shown
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void put_terminal_back() {
  if (g_restore.coloured) write_all(g_restore.out_fd, "\x1b[0m", 4);
  if (g_restore.raw_active) ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.saved);
}

void restore_at_exit() {
  put_terminal_back();
  g_restore.raw_active = 0;
  g_restore.coloured = 0;
}

void on_ending_signal(int sig) {
  int saved_errno = errno;
  put_terminal_back();
  // The handler was reset to the default and the signal is not blocked here,
  // so this ends the process with the signal's own status.
  ::raise(sig);
  errno = saved_errno;
}

void on_stop_signal(int) {
  int saved_errno = errno;
  put_terminal_back();
  ::kill(::getpid(), SIGSTOP);
  // Continued: back to where the console was.
  if (g_restore.raw_active) ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.raw);
  if (g_restore.coloured) {
    write_all(g_restore.out_fd, g_restore.colours,
              static_cast<size_t>(g_restore.colours_length));
  }
  errno = saved_errno;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// True when `key` is a whole cursor position report (ESC [ row ; column R).
bool is_cursor_report(std::string key) {
  int row = 0;
  int column = 0;
  return keys::take_cursor_report(key, row, column) && key.empty();
}

// The length of the whole UTF-8 character at text[i], or 0 when none starts there.
size_t utf8_length(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return length;
}

}  // namespace

TerminalSetup detect_terminal(int in_fd, int out_fd) {
  TerminalSetup setup;
  setup.input_is_terminal = ::isatty(in_fd) == 1;
  const char* term = std::getenv("TERM");
  setup.escapes = ::isatty(out_fd) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  setup.colour = setup.escapes && !(no_colour && *no_colour);
  const char* codeset = ::nl_langinfo(CODESET);
  setup.utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  winsize size{};
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) setup.rows = size.ws_row;
  return setup;
}

void install_terminal_restore() {
  std::atexit(restore_at_exit);
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &action, nullptr);
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd, const TerminalSetup& setup)
    : in_(in_fd), out_(out_fd), setup_(setup) {
  if (setup_.rows < 1) setup_.rows = 25;
  if (setup_.input_is_terminal && ::tcgetattr(in_, &saved_) != 0) {
    setup_.input_is_terminal = false;
  }
  raw_ = saved_;
  // ISIG stays, so Ctrl-C still interrupts; ICRNL stays, so Enter reads as "\n".
  raw_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  g_restore.in_fd = in_;
  g_restore.out_fd = out_;
  g_restore.saved = saved_;
  g_restore.raw = raw_;
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  leave_raw();
  if (g_restore.coloured) {
    g_restore.coloured = 0;
    emit("\x1b[0m");
  }
  shown_fg_ = -1;
  shown_bg_ = -1;
}

void TerminalConsole::emit(std::string_view bytes) { write_all(out_, bytes.data(), bytes.size()); }

void TerminalConsole::enter_raw() {
  if (!setup_.input_is_terminal || raw_active_) return;
  raw_active_ = true;
  g_restore.raw_active = 1;
  // TCSADRAIN, not TCSAFLUSH: keys typed before now stay to be read.
  ::tcsetattr(in_, TCSADRAIN, &raw_);
}

void TerminalConsole::leave_raw() {
  if (!raw_active_) return;
  ::tcsetattr(in_, TCSADRAIN, &saved_);
  raw_active_ = false;
  g_restore.raw_active = 0;
}

void TerminalConsole::emit_colours() {
  if (!setup_.colour || (fg_ == shown_fg_ && bg_ == shown_bg_)) return;
  int fg_code = fg_ < 8 ? 30 + kAnsiColour[fg_] : 90 + kAnsiColour[fg_ - 8];
  char sequence[32];
  int length = std::snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", fg_code,
                             40 + kAnsiColour[bg_]);
  // Kept for a return from Ctrl-Z, before the handler can see it in use.
  std::memcpy(g_restore.colours, sequence, static_cast<size_t>(length));
  g_restore.colours_length = length;
  g_restore.coloured = 1;
  emit(std::string_view(sequence, static_cast<size_t>(length)));
  shown_fg_ = fg_;
  shown_bg_ = bg_;
}

void TerminalConsole::set_text_colour(int colour) {
  fg_ = colour & 0x0F;
  emit_colours();
}

void TerminalConsole::set_background(int colour) {
  bg_ = colour & 0x07;
  emit_colours();
}

void TerminalConsole::clear_screen() {
  if (setup_.escapes) emit("\x1b[2J\x1b[H");
  column_ = 1;
  row_ = 1;
}

void TerminalConsole::insert_line() {
  if (setup_.escapes) emit("\x1b[L");
}

void TerminalConsole::move_cursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > setup_.rows) return;
  if (setup_.escapes) {
    char sequence[32];
    int length = row == row_ ? std::snprintf(sequence, sizeof sequence, "\x1b[%dG", column)
                             : std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
    emit(std::string_view(sequence, static_cast<size_t>(length)));
    column_ = column;
    row_ = row;
    return;
  }
  // Plain text has no way back: a move to the left starts a new line, and the
  // columns up to the target are filled with blanks.
  if (column < column_) {
    emit("\n");
    column_ = 1;
  }
  if (column > column_) {
    emit(std::string(static_cast<size_t>(column - column_), ' '));
    column_ = column;
  }
}

void TerminalConsole::write_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c >= 0x80 ? utf8_length(text, i) : 0;
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      ++i;
      if (c < 0x20 || c == 0x7F) {
        out.push_back('?');  // never a control code the terminal would act on
      } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c == 219) {  // code page 437 full block
        out.append(setup_.utf8 ? "\u2588" : "#");
      } else if (c == 223) {  // upper half block
        out.append(setup_.utf8 ? "\u2580" : "\"");
      } else if (c == 220) {  // lower half block
        out.append(setup_.utf8 ? "\u2584" : "_");
      } else if (setup_.utf8) {
        out.push_back('?');
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    ++column_;
    // DOS moves on to the next row at once; a terminal would hold the wrap
    // pending and a following line end would then leave no blank row.
    if (setup_.escapes && column_ > kColumns) {
      out.append("\r\n");
      column_ = 1;
      if (row_ < setup_.rows) ++row_;
    }
  }
  emit(out);
}

void TerminalConsole::write_line_end() {
  emit(setup_.escapes ? "\r\n" : "\n");
  column_ = 1;
  if (row_ < setup_.rows) ++row_;
}

bool TerminalConsole::fill(int timeout_ms) {
  if (end_of_input_) return false;
  pollfd poller{in_, POLLIN, 0};
  int ready = ::poll(&poller, 1, timeout_ms);
  if (ready < 0 && errno != EINTR) {
    end_of_input_ = true;
    return false;
  }
  if (ready <= 0) return false;
  char buffer[512];
  ssize_t n = ::read(in_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) end_of_input_ = true;
  return false;
}

size_t TerminalConsole::whole_key(int timeout_ms) {
  for (;;) {
    if (!pending_.empty()) {
      size_t length = keys::key_length(pending_, end_of_input_);
      if (length > 0 && report_due_ && is_cursor_report(pending_.substr(0, length))) {
        // The answer that child_ended stopped waiting for: nobody pressed it.
        pending_.erase(0, length);
        report_due_ = false;
        continue;
      }
      if (length > 0) return length;
      // The start of a sequence: its other bytes follow at once, or it was a
      // lone Escape.
      if (!fill(kSequenceWaitMs)) return keys::key_length(pending_, true);
      continue;
    }
    if (end_of_input_ || !fill(timeout_ms)) {
      if (timeout_ms >= 0 || end_of_input_) return 0;
    }
  }
}

bool TerminalConsole::key_waiting() {
  enter_raw();
  if (whole_key(kKeyPollMs) > 0) return true;
  // At the end of the input no key can come; a pause passes.
  return end_of_input_;
}

void TerminalConsole::take_key() {
  size_t length = whole_key(0);
  pending_.erase(0, length);
  leave_raw();
}

void TerminalConsole::erase_back() {
  if (column_ > 1) {
    emit("\b \b");
    --column_;
  } else if (setup_.escapes && row_ > 1) {
    // Back over a wrap to the last column of the row above.
    char sequence[40];
    int length = std::snprintf(sequence, sizeof sequence, "\x1b[A\x1b[%dG \x1b[%dG", kColumns,
                               kColumns);
    emit(std::string_view(sequence, static_cast<size_t>(length)));
    --row_;
    column_ = kColumns;
  }
}

std::string TerminalConsole::read_typed_line() {
  enter_raw();
  std::string line;
  for (;;) {
    size_t length = whole_key(-1);
    if (length == 0) {
      // The terminal went away before Enter: nothing was asked for.
      line.clear();
      break;
    }
    std::string key = pending_.substr(0, length);
    pending_.erase(0, length);
    std::string erased;
    keys::LineEdit edit = keys::edit_line(line, key, erased);
    if (edit == keys::LineEdit::kEnded) break;
    if (edit == keys::LineEdit::kAdded) write_text(key);
    if (edit == keys::LineEdit::kErased) erase_back();
  }
  leave_raw();
  write_line_end();
  return line;
}

std::string TerminalConsole::read_stream_line() {
  std::string line;
  for (;;) {
    if (pending_.empty()) {
      if (end_of_input_) break;
      fill(-1);
      continue;
    }
    size_t i = 0;
    bool ended = false;
    for (; i < pending_.size(); ++i) {
      char c = pending_[i];
      if (c == '\n') {
        ended = true;
        ++i;
        break;
      }
      if (c != '\r' && line.size() < keys::kLineLimit) line.push_back(c);
    }
    pending_.erase(0, i);
    if (ended) break;
  }
  // Shown as if typed, so that a log of the run holds the answer.
  write_text(line);
  write_line_end();
  return line;
}

std::string TerminalConsole::read_line() {
  return setup_.input_is_terminal ? read_typed_line() : read_stream_line();
}

void TerminalConsole::child_ended() {
  // The child may have left the terminal in colours of its own; what the
  // console writes next must be in the console's.
  shown_fg_ = -1;
  shown_bg_ = -1;
  emit_colours();
  if (!setup_.escapes || !setup_.input_is_terminal) return;
  enter_raw();
  emit("\x1b[6n");
  int row = 0;
  int column = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  bool answered = keys::take_cursor_report(pending_, row, column);
  while (!answered && !end_of_input_ && std::chrono::steady_clock::now() < deadline) {
    fill(kSequenceWaitMs);
    answered = keys::take_cursor_report(pending_, row, column);
  }
  leave_raw();
  // No answer: the child is taken to have ended its last line.  An answer
  // that comes later must not pass for a key press at a pause.
  report_due_ = !answered;
  if (!answered) return;
  row_ = row < 1 ? 1 : row > setup_.rows ? setup_.rows : row;
  column_ = column < 1 ? 1 : column;
  if (column_ > kColumns) {
    emit("\r\n");
    column_ = 1;
    if (row_ < setup_.rows) ++row_;
  }
}
