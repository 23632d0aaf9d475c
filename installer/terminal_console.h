// The console on a POSIX terminal, drawn inline: plain ECMA-48 sequences
// written where the cursor is, no full-screen mode and no alternate screen, so
// that a child program's lines appear between the installer's own lines in the
// colours in force, as on DOS.  The keyboard is switched to raw input only
// while a key press or a line is read; the child and the shell get the
// terminal in its normal mode.
//
// The console is made of the drawing (terminal_writer.h), the reading
// (key_reader.h) and, for the whole process, the putting back of the terminal
// however the process ends (terminal_restore.h).
#pragma once

#include <string>

#include "installer/console.h"
#include "installer/key_reader.h"
#include "installer/terminal_restore.h"
#include "installer/terminal_setup.h"
#include "installer/terminal_writer.h"

class TerminalConsole : public installer::Console {
 public:
  static constexpr int kColumns = TerminalWriter::kColumns;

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

  void set_text_colour(int colour) override { writer_.set_text_colour(colour); }
  void set_background(int colour) override { writer_.set_background(colour); }
  void clear_screen() override { writer_.clear_screen(); }
  void insert_line() override { writer_.insert_line(); }
  int cursor_row() override { return writer_.row(); }
  void move_cursor(int column, int row) override { writer_.move_cursor(column, row); }
  void write_text(std::string_view text) override { writer_.write_text(text); }
  void write_line_end() override { writer_.write_line_end(); }
  bool shows_a_control(std::string_view text) const override { return writer_.shows_a_control(text); }
  bool key_waiting() override { return reader_.key_waiting(); }
  void take_key() override { reader_.take_key(); }
  std::string read_line() override { return reader_.read_line(writer_); }

 private:
  TerminalWriter writer_;
  KeyReader reader_;
};
