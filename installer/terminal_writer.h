// Drawing on a terminal inline: ECMA-48 sequences written where the cursor
// is, or plain text when the output takes none (a pipe, a file, TERM=dumb).
// The writer knows where the cursor is, because a terminal does not say so
// without being asked, and it keeps DOS's wrap after column 80 where a
// terminal would hold the wrap pending.
#pragma once

#include <string>
#include <string_view>

#include "installer/terminal_setup.h"
#include "platform/control_characters.h"

// Writes every byte of `bytes` to `fd`, again after an interruption; gives up
// quietly on a closed terminal or pipe.  Async-signal-safe.
void write_all(int fd, std::string_view bytes);

class TerminalWriter {
 public:
  static constexpr int kColumns = 80;
  // Told of each colour sequence before it is sent, and with "" before the
  // terminal's own colours come back.
  using ColoursNote = void (*)(std::string_view sequence);

  TerminalWriter(int out_fd, const TerminalSetup& setup, ColoursNote note = nullptr);

  bool escapes() const { return setup_.escapes; }
  // Whether write_text shows a character of `text` as '?'.
  bool shows_a_control(std::string_view text) const { return controls::shown_safely(text, setup_.utf8) != text; }
  int row() const { return row_; }

  // DOS colours (foreground 0-15, background 0-7), sent only when they change.
  void set_text_colour(int colour);
  void set_background(int colour);
  // Sends the colours again, whatever the terminal was left in.
  void resend_colours();
  // The terminal's own colours back; the next change sends them in full.
  void reset_colours();

  void clear_screen();
  void insert_line();
  // A position outside the screen is ignored.
  void move_cursor(int column, int row);
  void write_text(std::string_view text);
  void write_line_end();
  // Backspace's echo: back over the columns that `erased` was shown in, onto
  // the previous row when the text had wrapped there, and blank them.
  void erase_back(std::string_view erased);

  // A typed line begins at the cursor; what was written before it on its row
  // is its prompt.
  void start_line();
  // The line begun with start_line, drawn again with `typed` after its prompt
  // in the current colours, the cursor after it, and whatever stands after it
  // on the screen erased: the shell writes over the screen while the process
  // is stopped.  On the prompt's row when the writer knows it, else on a
  // fresh line.
  void redraw_line(std::string_view typed);

  // Asks the terminal where its cursor is; the answer comes in as input.
  void ask_cursor_position();
  // Where the terminal said its cursor is; a wrap that it still holds pending
  // after column 80 is finished with a line end, as DOS would have moved on.
  void cursor_reported(int row, int column);

 private:
  void emit(std::string_view bytes);
  void emit_colours();
  void next_row();
  void move_plain(int column);
  void forget_row_text();
  size_t whole_character(std::string_view text, size_t i) const;
  size_t append_character(std::string& out, std::string_view text, size_t i) const;
  int columns(std::string_view text) const;

  int out_ = 1;
  TerminalSetup setup_;
  ColoursNote note_ = nullptr;
  int fg_ = 7;
  int bg_ = 0;
  int shown_fg_ = -1;  // the colours last sent to the terminal
  int shown_bg_ = -1;
  bool coloured_ = false;  // colours were sent since the terminal's own came back
  int column_ = 1;
  int row_ = 1;
  int scrolls_ = 0;  // line ends from the bottom row, each scrolling the screen up
  // What was written on the cursor's row from row_text_column_ up to the cursor.
  std::string row_text_;
  int row_text_column_ = 1;
  // The line being typed: where it began, and its prompt.
  struct LineStart {
    int row = 1;
    int scrolls = 0;
    int column = 1;  // the prompt's first column
    std::string prompt;
  };
  LineStart line_;
};
