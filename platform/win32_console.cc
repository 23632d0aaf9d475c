/*
 * Draws an 80x25 text screen by copying blocks of character cells to and from a console screen
 * buffer made for it. open() builds that buffer, makes it active and points standard output and
 * error at it; the destructor puts the earlier ones back. Text goes from write() through
 * cells_of() to put_cells(), one run a row, with write_line_end() and scroll_up() taking over at
 * the right edge and the bottom row. The cursor's position lives only in the console and is read
 * back from there when needed.
 */
#include "platform/win32_console.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

namespace {

constexpr int kLastRow = Win32Screen::kRows - 1;
constexpr int kLastColumn = Win32Screen::kColumns - 1;

COORD coord(int column, int row) { return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}; }

// The cells of rows `top` to `bottom`, read or written whole.
std::vector<CHAR_INFO> read_rows(HANDLE buffer, int top, int bottom) {
  std::vector<CHAR_INFO> cells(static_cast<size_t>((bottom - top + 1) * Win32Screen::kColumns));
  // The region's right and bottom edges are inclusive, hence the last column here and the + 1 in
  // the row count.
  SMALL_RECT region{0, static_cast<SHORT>(top), static_cast<SHORT>(kLastColumn), static_cast<SHORT>(bottom)};
  ::ReadConsoleOutputW(buffer, cells.data(), coord(Win32Screen::kColumns, bottom - top + 1), coord(0, 0), &region);
  return cells;
}

void write_rows(HANDLE buffer, int top, int bottom, const CHAR_INFO* cells) {
  SMALL_RECT region{0, static_cast<SHORT>(top), static_cast<SHORT>(kLastColumn), static_cast<SHORT>(bottom)};
  ::WriteConsoleOutputW(buffer, cells, coord(Win32Screen::kColumns, bottom - top + 1), coord(0, 0), &region);
}

void blank_rows(HANDLE buffer, int top, int bottom, WORD attribute) {
  std::vector<CHAR_INFO> cells(static_cast<size_t>((bottom - top + 1) * Win32Screen::kColumns));
  for (CHAR_INFO& cell : cells) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = attribute;
  }
  write_rows(buffer, top, bottom, cells.data());
}

// UTF-8 as UTF-16 cells, one a character; what lies outside the Basic
// Multilingual Plane, or is no UTF-8, is one '?'.
std::u16string cells_of(std::string_view text) {
  std::u16string cells;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead's top bits give the length: 0xC3 >> 5 is 0x6, so 2 bytes; a stray continuation byte
    // fits no pattern and gets 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      // Only the one byte is skipped, so the next is tried as a lead of its own: "\xC3x" gives
      // "?x".
      cells.push_back(u'?');
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 is U+00E9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    cells.push_back(c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) ? u'?' : static_cast<char16_t>(c));
    i += length;
  }
  return cells;
}

}  // namespace

std::unique_ptr<Win32Screen> Win32Screen::open() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails on a pipe or a file, which is how a missing console is told before
  // anything has been changed.
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !::GetConsoleMode(output, &mode)) return nullptr;
  // TRUE makes the handle inheritable, without which a started program could not use it as its
  // standard output.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return nullptr;
  // The window first, which may not be larger than the buffer, then the
  // buffer: exactly the screen, so that a line end on its bottom row
  // scrolls it.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(buffer, &info)) {
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    // Shrinks only: a window of 120x20 becomes 80x20 here, the buffer then 80x25, and the last
    // call widens the window to all of it.
    SMALL_RECT window{0, 0, static_cast<SHORT>((width < kColumns ? width : kColumns) - 1),
                      static_cast<SHORT>((height < kRows ? height : kRows) - 1)};
    ::SetConsoleWindowInfo(buffer, TRUE, &window);
  }
  ::SetConsoleScreenBufferSize(buffer, coord(kColumns, kRows));
  SMALL_RECT whole{0, 0, static_cast<SHORT>(kLastColumn), static_cast<SHORT>(kLastRow)};
  ::SetConsoleWindowInfo(buffer, TRUE, &whole);
  HANDLE previous_error = ::GetStdHandle(STD_ERROR_HANDLE);
  // The standard handles are still the old ones at this point, so closing the buffer undoes
  // everything.
  if (!::SetConsoleActiveScreenBuffer(buffer)) {
    ::CloseHandle(buffer);
    return nullptr;
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, buffer);
  ::SetStdHandle(STD_ERROR_HANDLE, buffer);
  // `output` is passed twice: it is both the buffer to show again and the standard output to
  // restore.
  std::unique_ptr<Win32Screen> screen(new Win32Screen(buffer, output, output, previous_error));
  ::SetConsoleTextAttribute(buffer, screen->attribute_);
  return screen;
}

Win32Screen::Win32Screen(void* buffer, void* previous_buffer, void* previous_output, void* previous_error)
    : buffer_(buffer), previous_buffer_(previous_buffer), previous_output_(previous_output),
      previous_error_(previous_error) {}

// The earlier buffer and handles come back before the close, so that nothing in use names a closed
// handle. The earlier handles are not closed: the screen only borrowed them.
Win32Screen::~Win32Screen() {
  ::SetConsoleActiveScreenBuffer(previous_buffer_);
  ::SetStdHandle(STD_OUTPUT_HANDLE, previous_output_);
  ::SetStdHandle(STD_ERROR_HANDLE, previous_error_);
  ::CloseHandle(buffer_);
}

void Win32Screen::set_colours(int foreground, int background) {
  // Each colour keeps its low 4 bits: foreground 14 on background 1 is 0x1E. Cells drawn here
  // carry the attribute themselves; the console is told as well for what started programs write.
  attribute_ = static_cast<uint16_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
  ::SetConsoleTextAttribute(buffer_, attribute_);
}

void Win32Screen::clear() {
  blank_rows(buffer_, 0, kLastRow, attribute_);
  set_cursor(0, 0);
}

void Win32Screen::insert_line() {
  const int row = cursor_row();
  // With the cursor on row 5, rows 5 to 23 are copied to 6 to 24; on the bottom row there is
  // nothing to move.
  if (row < kLastRow) {
    std::vector<CHAR_INFO> moved = read_rows(buffer_, row, kLastRow - 1);
    write_rows(buffer_, row + 1, kLastRow, moved.data());
  }
  blank_rows(buffer_, row, row, attribute_);
}

void Win32Screen::scroll_up(int top, int bottom, int lines) {
  if (top < 0 || bottom > kLastRow || top > bottom || lines <= 0) return;
  // scroll_up(5, 10, 2) copies rows 7 to 10 onto 5 to 8 and blanks 9 and 10. When `lines` covers
  // the whole region nothing is left to copy, and all of it is blanked.
  if (lines <= bottom - top) {
    std::vector<CHAR_INFO> moved = read_rows(buffer_, top + lines, bottom);
    write_rows(buffer_, top, bottom - lines, moved.data());
  }
  blank_rows(buffer_, lines > bottom - top ? top : bottom - lines + 1, bottom, attribute_);
}

int Win32Screen::cursor_row() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Asked of the console each time, as started programs move the cursor too; row 0 if it cannot
  // tell.
  return ::GetConsoleScreenBufferInfo(buffer_, &info) ? info.dwCursorPosition.Y : 0;
}

int Win32Screen::cursor_column() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return ::GetConsoleScreenBufferInfo(buffer_, &info) ? info.dwCursorPosition.X : 0;
}

void Win32Screen::move_cursor(int row, int column) {
  if (row < 0 || row > kLastRow || column < 0 || column > kLastColumn) return;
  set_cursor(row, column);
}

void Win32Screen::set_cursor(int row, int column) {
  ::SetConsoleCursorPosition(buffer_, coord(column, row));
}

// Nothing is clipped or wrapped here and the cursor does not move: callers pass at least one
// character and no more than fits on the row.
void Win32Screen::put_cells(int row, int column, const std::u16string& text) {
  std::vector<CHAR_INFO> cells(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    cells[i].Char.UnicodeChar = static_cast<WCHAR>(text[i]);
    cells[i].Attributes = attribute_;
  }
  SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row),
                    static_cast<SHORT>(column + static_cast<int>(text.size()) - 1), static_cast<SHORT>(row)};
  ::WriteConsoleOutputW(buffer_, cells.data(), coord(static_cast<int>(text.size()), 1), coord(0, 0), &region);
}

void Win32Screen::write(std::string_view text) {
  const std::u16string cells = cells_of(text);
  int row = cursor_row(), column = cursor_column();
  for (size_t i = 0; i < cells.size();) {
    // At least 1, as the column is at most 79 here. Five characters from column 78 go as 2 there
    // and 3 on the next row.
    const size_t room = static_cast<size_t>(kColumns - column);
    const size_t n = cells.size() - i < room ? cells.size() - i : room;
    put_cells(row, column, cells.substr(i, n));
    i += n;
    column += static_cast<int>(n);
    if (column > kLastColumn) {
      set_cursor(row, 0);
      write_line_end();
      // Read again, since the row is one further down, or still the bottom one if the screen
      // scrolled.
      row = cursor_row();
      column = 0;
    }
  }
  set_cursor(row, column);
}

void Win32Screen::write_line_end() {
  int row = cursor_row();
  if (row == kLastRow) {
    scroll_up(0, kLastRow, 1);
  } else {
    ++row;
  }
  set_cursor(row, 0);
}

Win32Screen::Cell Win32Screen::read_cell(int row, int column) const {
  CHAR_INFO cell{};
  SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row), static_cast<SHORT>(column),
                    static_cast<SHORT>(row)};
  ::ReadConsoleOutputW(buffer_, &cell, coord(1, 1), coord(0, 0), &region);
  return Cell{static_cast<char16_t>(cell.Char.UnicodeChar), cell.Attributes};
}

}  // namespace platform
