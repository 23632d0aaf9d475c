// The colour text console that the installer draws its screens on.  Columns
// and rows count from 1 over an 80-column screen; colours are numbered as in
// the 16-colour text-mode palette (foreground 0-15, background 0-7).  The
// installer's run takes the console as a parameter, so the same run draws on a
// real terminal (terminal_console.h) or on an in-memory screen for tests
// (testing/screen_model.h).
#pragma once

#include <string>
#include <string_view>

#include "installer/text_output.h"

namespace installer {

class Console : public TextOutput {
 public:
  // Later output in that foreground colour; the background stays.
  virtual void set_text_colour(int colour) = 0;
  // Later output, cleared rows and inserted rows in that background colour.
  virtual void set_background(int colour) = 0;
  // Every cell blank in the current colours, the cursor to column 1 of row 1.
  virtual void clear_screen() = 0;
  // The cursor's row and those below move down one row (the bottom row is
  // lost) and the cursor's row becomes blank in the current colours; the
  // cursor stays.  On the bottom row only that row is blanked.
  virtual void insert_line() = 0;
  virtual int cursor_row() = 0;
  // A position outside the screen is ignored.
  virtual void move_cursor(int column, int row) = 0;
  // write_text (TextOutput): after column 80 the text goes on at column 1 of
  // the next row, scrolling from the bottom row as write_line_end does.  A
  // control character (platform/control_characters.h) shows as one '?'.
  // Whether write_text shows a character of `text` as '?': C0 and DEL here,
  // as on DOS, where the bytes 0x80 to 0x9F are the code page's letters; a
  // terminal's console adds C1 in the form that its locale gives them.
  virtual bool shows_a_control(std::string_view text) const {
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
  }
  // write_line_end (TextOutput): from the bottom row the screen scrolls up and
  // the new bottom row is blank in the current colours.

  // Whether a whole key press is waiting; it is not taken.
  virtual bool key_waiting() = 0;
  // Takes the waiting key press out of the input.
  virtual void take_key() = 0;
  // One line typed with echo in the current colours, Backspace editing it, at
  // most 126 characters; Enter ends it and writes a line end.  The text is
  // delivered without the Enter.  On a terminal, a return from Ctrl-Z draws
  // the line's row again: the prompt and the text typed so far.  A line
  // taken from a stream instead is delivered as it came, control characters
  // and all, except that one longer than 126 characters is cut after its
  // 127th: the caller can tell that it did not fit.
  virtual std::string read_line() = 0;
};

}  // namespace installer
