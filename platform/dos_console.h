// The text screen and the keyboard of a DOS program: the 80x25 colour
// screen, page 0, its cells written in video memory and its cursor and
// scrolling through the video BIOS (int 10h), and DOS's standard input
// for keys and lines, so that `PROGRAM < KEYS.TXT` feeds a run.  Rows and
// columns count from 0; an attribute is background * 16 + foreground, as in
// the text-mode palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

class DosConsole {
 public:
  // Later writes, clears and inserted rows in these colours.
  void set_attribute(uint8_t attribute) { attribute_ = attribute; }
  void set_colours(int foreground, int background) {
    attribute_ = static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
  }
  uint8_t attribute() const { return attribute_; }

  // Every cell blank in the attribute, the cursor to row 0, column 0.
  void clear();
  // The cursor's row and those below move down one row (the bottom row is
  // lost); the cursor's row becomes blank in the attribute.  The cursor stays.
  void insert_line();
  // Rows `top` to `bottom` move up `lines` rows; the rows freed at the
  // bottom are blank in the attribute.
  void scroll_up(int top, int bottom, int lines);

  int cursor_row();
  int cursor_column();
  // A position outside the screen is ignored.
  void move_cursor(int row, int column);

  // The character as a glyph in the attribute at the cursor, which stays.
  void put(char c);
  // Each character as a glyph in the attribute at the cursor, which moves
  // on, a control character (C0 or DEL) as one '?'; after column 79 the
  // text goes on at the next row, and past the bottom row the screen
  // scrolls up.
  void write(std::string_view text);
  // The cursor to column 0 of the next row, scrolling from the bottom row.
  void write_line_end();
  // The BIOS teletype: CR, LF, backspace and bell act, other characters
  // keep the attribute their cell has.
  void teletype(std::string_view text);

  // The character (low byte) and attribute (high byte) at a cell.
  uint16_t read_cell(int row, int column);

  // Whether standard input is the console device (the keyboard) rather
  // than a file or another device it was redirected from.
  bool input_is_keyboard();
  // Whether a key (or a byte of redirected input) is waiting (function 0Bh).
  bool key_waiting();
  // The next key without echo: its character, or 0x100 + the scan code of
  // a key without one (the arrows, F1...); -1 when redirected input has
  // ended.  From the keyboard this is function 07h; from a file, one byte.
  int read_key();
  // The next line of standard input without its CR LF (function 3Fh: from
  // the keyboard DOS edits and echoes it); nothing when the input has ended
  // before any character.
  std::optional<std::string> read_line();

 private:
  uint8_t attribute_ = 0x07;
};

}  // namespace platform
