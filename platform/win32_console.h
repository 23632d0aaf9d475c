// The 80x25 colour text screen of a Windows console program, through the
// classic console API (cells and attributes), not escape sequences, which
// wine's console keeps in its buffer as text.  The screen is a console
// screen buffer of its own, 80 columns by 25 rows, made the active one and
// the standard output and error that started programs inherit, so that
// their lines land on it at its cursor and scroll it as DOS's screen
// scrolls, whatever the size of the console's own buffer and window; the
// console's earlier buffer comes back, as it was, when the screen goes.
// Rows and columns count from 0; an attribute is background * 16 +
// foreground, as in the text-mode palette, which the console's attributes
// follow bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Win32Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // The screen on the process's console; null when the process has none
  // (its output is a pipe or a file, or it runs without a console).
  static std::unique_ptr<Win32Screen> open();
  ~Win32Screen();
  Win32Screen(const Win32Screen&) = delete;
  Win32Screen& operator=(const Win32Screen&) = delete;

  // Later writes, clears and inserted rows in these colours, and what a
  // program started later writes.
  void set_colours(int foreground, int background);
  uint16_t attribute() const { return attribute_; }

  // Every cell blank in the attribute, the cursor to row 0, column 0.
  void clear();
  // The cursor's row and those below move down one row (the bottom row is
  // lost); the cursor's row becomes blank in the attribute.  The cursor
  // stays.  The cells are copied: ScrollConsoleScreenBufferW leaves the
  // buffer right but wine draws it shifted on a terminal.
  void insert_line();
  // Rows `top` to `bottom` move up `lines` rows; the rows freed at the
  // bottom are blank in the attribute.
  void scroll_up(int top, int bottom, int lines);

  int cursor_row() const;
  int cursor_column() const;
  // A position outside the screen is ignored.
  void move_cursor(int row, int column);

  // UTF-8 text as cells in the attribute at the cursor, which moves on: one
  // cell a character (of the Basic Multilingual Plane; others show as '?'),
  // on at the next row after column 79, the screen scrolling past the
  // bottom row.
  void write(std::string_view text);
  // The character as a cell in the attribute at the cursor, which stays.
  void put(char16_t c) { put_cells(cursor_row(), cursor_column(), std::u16string(1, c)); }
  // The cursor to column 0 of the next row, scrolling from the bottom row.
  void write_line_end();

  // The character and attribute at a cell.
  struct Cell {
    char16_t character = u' ';
    uint16_t attribute = 0;
  };
  Cell read_cell(int row, int column) const;

 private:
  Win32Screen(void* buffer, void* previous_buffer, void* previous_output, void* previous_error);
  void put_cells(int row, int column, const std::u16string& text);
  void set_cursor(int row, int column);

  void* buffer_;
  void* previous_buffer_;
  void* previous_output_;
  void* previous_error_;
  uint16_t attribute_ = 0x07;
};

}  // namespace platform
