// The console on a POSIX terminal, drawn inline: plain ECMA-48 sequences
// written where the cursor is, no full-screen mode and no alternate screen, so
// that a child program's lines appear between the installer's own lines in the
// colours in force, as on DOS.  The keyboard is switched to raw input only
// while a key press or a line is read; the child and the shell get the
// terminal in its normal mode.
#pragma once

#include <termios.h>

#include <string>

#include "installer/console.h"

struct TerminalSetup {
  bool input_is_terminal = false;  // raw key presses; otherwise a stream of lines
  bool escapes = false;            // cursor and colour sequences; otherwise plain text
  bool colour = false;             // colour sequences (off with NO_COLOR)
  bool utf8 = false;               // the block characters as UTF-8, otherwise ASCII
  int rows = 25;                   // the terminal's height, for tracking the cursor's row
};

// What the terminals on `in_fd` and `out_fd` can take: escapes when the output
// is a terminal whose TERM is set and not "dumb", colour unless NO_COLOR is set
// and not empty, UTF-8 after the locale's character set (setlocale first).
TerminalSetup detect_terminal(int in_fd, int out_fd);

// Makes the process put the terminal back (colours, input mode) at exit and on
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end it as they would have; a
// stop (Ctrl-Z) gives the shell the normal mode and takes raw input back on
// return.  For the one console of the process.
void install_terminal_restore();

class TerminalConsole : public installer::Console {
 public:
  static constexpr int kColumns = 80;

  TerminalConsole(int in_fd, int out_fd, const TerminalSetup& setup);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // After a child program has run: where it left the cursor, asked of the
  // terminal; a wrap that the terminal still holds pending after column 80 is
  // finished with a line end, as DOS would have moved on to the next row.
  // The console's colours are sent again, whatever the child left.
  void child_ended();
  // The terminal's own colours and input mode back; main calls it before it
  // prints the run-time error report or ends.
  void restore();

  void set_text_colour(int colour) override;
  void set_background(int colour) override;
  void clear_screen() override;
  void insert_line() override;
  int cursor_row() override { return row_; }
  void move_cursor(int column, int row) override;
  void write_text(std::string_view text) override;
  void write_line_end() override;
  bool key_waiting() override;
  void take_key() override;
  std::string read_line() override;

 private:
  void emit(std::string_view bytes);
  void emit_colours();
  void enter_raw();
  void leave_raw();
  bool fill(int timeout_ms);
  size_t whole_key(int timeout_ms);
  void erase_back();
  std::string read_typed_line();
  std::string read_stream_line();

  int in_ = 0;
  int out_ = 1;
  TerminalSetup setup_;
  termios saved_{};
  termios raw_{};
  bool raw_active_ = false;
  int fg_ = 7;
  int bg_ = 0;
  int shown_fg_ = -1;  // the colours last sent to the terminal
  int shown_bg_ = -1;
  int column_ = 1;
  int row_ = 1;
  std::string pending_;  // bytes read and not yet taken
  bool end_of_input_ = false;
  bool report_due_ = false;  // a cursor report was asked for and has not come
};
