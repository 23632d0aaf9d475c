// Reading the keyboard: key presses and typed lines from a terminal in raw
// input, or lines from a stream (a pipe or a file), and the terminal's answers
// to "where is the cursor", which come in among the key presses.  Raw input is
// on only while a key press, a line or an answer is waited for; between reads
// a child program and the shell get the terminal in its normal mode.
#pragma once

#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>

#include "installer/terminal_writer.h"

struct CursorPosition {
  int row = 0;
  int column = 0;
};

class KeyReader {
 public:
  // Told just before raw input goes on and just after it is off.
  using RawInputNote = void (*)(bool on);
  // Whether the process was continued after a stop since the last call.
  using ContinuedCheck = bool (*)();

  // Raw key presses from `in_fd` when `is_terminal` and its modes can be
  // read, a stream of lines otherwise.
  KeyReader(int in_fd, bool is_terminal, RawInputNote note = nullptr,
            ContinuedCheck continued = nullptr);

  bool is_terminal() const { return is_terminal_; }
  const termios& normal_mode() const { return saved_; }
  const termios& raw_mode() const { return raw_; }
  void leave_raw();

  // Whether a whole key press is waiting (always at the end of the input);
  // raw input stays on until it is taken.
  bool key_waiting();
  void take_key();
  // One line, echoed on `echo`: typed and edited on a terminal, or taken from
  // the stream and shown as if typed.  The line end is not part of it.  A
  // typed line is drawn again after the process is continued from a stop.
  std::string read_line(TerminalWriter& echo);
  // Asks `terminal` where its cursor is and waits a while for the answer.
  // Without one, a late answer is dropped when it comes.
  std::optional<CursorPosition> ask_cursor(TerminalWriter& terminal);

 private:
  void enter_raw();
  bool fill(int timeout_ms);
  size_t whole_key(int timeout_ms);
  bool drop_late_report(size_t length);
  bool take_line_part(std::string& line);
  bool was_continued();
  std::string read_typed_line(TerminalWriter& echo);
  std::string read_stream_line(TerminalWriter& echo);

  int in_ = 0;
  bool is_terminal_ = false;
  RawInputNote note_ = nullptr;
  ContinuedCheck continued_ = nullptr;
  termios saved_{};
  termios raw_{};
  bool raw_active_ = false;
  std::string pending_;  // bytes read and not yet taken
  bool end_of_input_ = false;
  bool interrupted_ = false;  // the last wait was cut short by a signal
  // While a line is typed: the signal mask of the waits for a key, which lets
  // in the continue signal that is blocked everywhere else.
  const sigset_t* wait_mask_ = nullptr;
  bool report_due_ = false;  // a cursor report was asked for and has not come
};
