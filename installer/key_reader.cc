#include "installer/key_reader.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "installer/key_input.h"

namespace {

// A lone Escape is told from the start of a longer sequence by this pause.
constexpr int kSequenceWaitMs = 50;
// How long a key pause sleeps between looks at the keyboard.
constexpr int kKeyPollMs = 100;
// How long a terminal may take to say where its cursor is.
constexpr int kCursorReportWaitMs = 500;

// True when `key` is a whole cursor position report (ESC [ row ; column R).
bool is_cursor_report(std::string key) {
  int row = 0;
  int column = 0;
  return keys::take_cursor_report(key, row, column) && key.empty();
}

// Blocks the continue signal for as long as it lives, and puts the mask that
// lets it in again into `wait_mask` for the waits for a key.  A continue that
// came between two waits would otherwise leave the next one waiting, and the
// line would be drawn again only after the next key.
class ContinueHeldBack {
 public:
  explicit ContinueHeldBack(const sigset_t*& wait_mask) : wait_mask_(wait_mask) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGCONT);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    wait_ = before_;
    sigdelset(&wait_, SIGCONT);
    wait_mask_ = &wait_;
  }
  ~ContinueHeldBack() {
    wait_mask_ = nullptr;
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  ContinueHeldBack(const ContinueHeldBack&) = delete;
  ContinueHeldBack& operator=(const ContinueHeldBack&) = delete;

 private:
  const sigset_t*& wait_mask_;
  sigset_t before_;
  sigset_t wait_;
};

}  // namespace

KeyReader::KeyReader(int in_fd, bool is_terminal, RawInputNote note, ContinuedCheck continued)
    : in_(in_fd), is_terminal_(is_terminal), note_(note), continued_(continued) {
  if (is_terminal_ && ::tcgetattr(in_, &saved_) != 0) is_terminal_ = false;
  raw_ = saved_;
  // ISIG stays, so Ctrl-C still interrupts; ICRNL stays, so Enter reads as "\n".
  raw_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
}

void KeyReader::enter_raw() {
  if (!is_terminal_ || raw_active_) return;
  raw_active_ = true;
  if (note_) note_(true);
  // TCSADRAIN, not TCSAFLUSH: keys typed before now stay to be read.
  ::tcsetattr(in_, TCSADRAIN, &raw_);
}

void KeyReader::leave_raw() {
  if (!raw_active_) return;
  ::tcsetattr(in_, TCSADRAIN, &saved_);
  raw_active_ = false;
  if (note_) note_(false);
}

// Reads what has come within `timeout_ms` (-1: waits) into pending_; false
// when nothing came, with interrupted_ set when a signal cut the wait short.
bool KeyReader::fill(int timeout_ms) {
  interrupted_ = false;
  if (end_of_input_) return false;
  pollfd poller{in_, POLLIN, 0};
  int ready = 0;
  if (wait_mask_) {
    timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    ready = ::ppoll(&poller, 1, timeout_ms < 0 ? nullptr : &limit, wait_mask_);
  } else {
    ready = ::poll(&poller, 1, timeout_ms);
  }
  if (ready < 0) {
    if (errno == EINTR) {
      interrupted_ = true;
    } else {
      end_of_input_ = true;
    }
    return false;
  }
  if (ready == 0) return false;
  char buffer[512];
  ssize_t n = ::read(in_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) {
    interrupted_ = true;
  } else if (n == 0 || errno != EAGAIN) {
    end_of_input_ = true;
  }
  return false;
}

// The length of the whole key press at the start of pending_, reading for it
// within `timeout_ms` (-1: until one comes or a signal cuts the wait short);
// 0 when none came.
size_t KeyReader::whole_key(int timeout_ms) {
  for (;;) {
    if (!pending_.empty()) {
      size_t length = keys::key_length(pending_, end_of_input_);
      if (length > 0 && drop_late_report(length)) continue;
      if (length > 0) return length;
      // The start of a sequence: its other bytes follow at once, or it was a
      // lone Escape.
      if (!fill(kSequenceWaitMs)) return keys::key_length(pending_, true);
      continue;
    }
    if (end_of_input_ || !fill(timeout_ms)) {
      if (timeout_ms >= 0 || end_of_input_ || interrupted_) return 0;
    }
  }
}

// The answer that ask_cursor stopped waiting for is no key press: nobody
// pressed it.
bool KeyReader::drop_late_report(size_t length) {
  if (!report_due_ || !is_cursor_report(pending_.substr(0, length))) return false;
  pending_.erase(0, length);
  report_due_ = false;
  return true;
}

bool KeyReader::key_waiting() {
  enter_raw();
  if (whole_key(kKeyPollMs) > 0) return true;
  // At the end of the input no key can come; a pause passes.
  return end_of_input_;
}

void KeyReader::take_key() {
  size_t length = whole_key(0);
  pending_.erase(0, length);
  leave_raw();
}

std::string KeyReader::read_line(TerminalWriter& echo) {
  return is_terminal_ ? read_typed_line(echo) : read_stream_line(echo);
}

bool KeyReader::was_continued() { return continued_ && continued_(); }

std::string KeyReader::read_typed_line(TerminalWriter& echo) {
  enter_raw();
  echo.start_line();
  ContinueHeldBack held(wait_mask_);
  was_continued();  // a stop before the line began disturbed nothing of it
  std::string line;
  for (;;) {
    size_t length = whole_key(-1);
    // The shell has written over the line while the process was stopped: it
    // is drawn again before a key typed after the return is echoed.
    if (was_continued()) echo.redraw_line(line);
    if (length == 0) {
      if (!end_of_input_) continue;  // a signal came, no key
      // The terminal went away before Enter: nothing was asked for.
      line.clear();
      break;
    }
    std::string key = pending_.substr(0, length);
    pending_.erase(0, length);
    std::string erased;
    keys::LineEdit edit = keys::edit_line(line, key, erased);
    if (edit == keys::LineEdit::kEnded) break;
    if (edit == keys::LineEdit::kAdded) echo.write_text(key);
    if (edit == keys::LineEdit::kErased) echo.erase_back(erased);
  }
  leave_raw();
  echo.write_line_end();
  return line;
}

// Moves pending_ up to and with the next line end over to `line`, without the
// line end and carriage returns, and without what comes after one character
// past the line limit: a line that did not fit stays longer than the limit,
// so that it is refused rather than taken cut.  True when the line ended
// there.
bool KeyReader::take_line_part(std::string& line) {
  size_t i = 0;
  bool ended = false;
  for (; i < pending_.size(); ++i) {
    char c = pending_[i];
    if (c == '\n') {
      ended = true;
      ++i;
      break;
    }
    if (c != '\r' && line.size() <= keys::kLineLimit) line.push_back(c);
  }
  pending_.erase(0, i);
  return ended;
}

std::string KeyReader::read_stream_line(TerminalWriter& echo) {
  std::string line;
  while (!take_line_part(line) && !end_of_input_) fill(-1);
  // Shown as if typed, so that a log of the run holds the answer.
  echo.write_text(line);
  echo.write_line_end();
  return line;
}

std::optional<CursorPosition> KeyReader::ask_cursor(TerminalWriter& terminal) {
  enter_raw();
  terminal.ask_cursor_position();
  CursorPosition at;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  bool answered = keys::take_cursor_report(pending_, at.row, at.column);
  while (!answered && !end_of_input_ && std::chrono::steady_clock::now() < deadline) {
    fill(kSequenceWaitMs);
    answered = keys::take_cursor_report(pending_, at.row, at.column);
  }
  leave_raw();
  // An answer that comes later must not pass for a key press at a pause.
  report_due_ = !answered;
  if (!answered) return std::nullopt;
  return at;
}
