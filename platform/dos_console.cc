#include "platform/dos_console.h"

#include "dos/far_memory.h"
#include "dos/int21.h"

namespace platform {

namespace {

using dosrt::Registers;

constexpr int kLastRow = kScreenRows - 1;
constexpr int kLastColumn = kScreenColumns - 1;

// Video BIOS calls: BH, the page, stays 0 unless a call puts more in BX.
Registers video(uint16_t ax) { return dosrt::registers_for(ax); }

uint16_t position(int row, int column) { return static_cast<uint16_t>((row << 8) | column); }

// Function 06h (up) or 07h (down) on the full-width window of rows `top`
// to `bottom`; 0 lines blanks the window.
void scroll(uint8_t function, int top, int bottom, int lines, uint8_t attribute) {
  Registers r = video(static_cast<uint16_t>((function << 8) | (lines & 0xFF)));
  r.bx = static_cast<uint16_t>(attribute << 8);
  r.cx = position(top, 0);
  r.dx = position(bottom, kLastColumn);
  dosrt::int10(r);
}

// Each BIOS call costs about as much as writing 20 cells directly, so the
// cells of a text go straight into page 0 of the screen's memory, and the
// cursor's position is read where the BIOS keeps it (row and column of
// page 0 in its data area, as function 03h gives them); only moving the
// cursor and scrolling go through the BIOS.
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kCursorOfPage0 = 0x50;
constexpr uint8_t kMonochromeMode = 7;

uint16_t cursor_position() { return dosrt::far_read16(kBiosData, kCursorOfPage0); }

uint16_t screen_segment() { return dosrt::far_read8(kBiosData, kVideoMode) == kMonochromeMode ? 0xB000 : 0xB800; }

void put_cell(uint16_t segment, int row, int column, char c, uint8_t attribute) {
  dosrt::far_write16(segment, static_cast<uint16_t>((row * kScreenColumns + column) * 2),
                     static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c)));
}

// `n` (at least 1) characters of `text` as cells of `attribute` from byte
// `offset` of the screen on, a control character (C0 or DEL) as '?': a few
// instructions a cell, where a C loop over the cells takes some thirty.
void put_cells(uint16_t segment, uint16_t offset, uint8_t attribute, const char* text, uint16_t n) {
  uint32_t si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
  uint32_t di = offset;
  uint32_t cx = n;
  uint32_t ax = static_cast<uint32_t>(attribute) << 8;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n"
      "1:\n\t"
      "lodsb (%%si), %%al\n\t"
      "cmpb $0x20, %%al\n\t"
      "jb 2f\n\t"
      "cmpb $0x7F, %%al\n\t"
      "jne 3f\n"
      "2:\n\t"
      "movb $0x3F, %%al\n"
      "3:\n\t"
      "stosw %%ax, %%es:(%%di)\n\t"
      "decw %%cx\n\t"
      "jnz 1b\n\t"
      "popw %%es"
      : "+S"(si), "+D"(di), "+c"(cx), "+a"(ax)
      : [segment] "r"(segment)
      : "memory", "cc");
}

void set_cursor_position(int row, int column) {
  Registers r = video(0x0200);
  r.dx = position(row, column);
  dosrt::int10(r);
}

// Function 4400h on handle 0: whether standard input is the console device.
bool input_is_console() {
  Registers r = dosrt::registers_for(0x4400);
  r.bx = 0;
  return dosrt::int21(r) && (r.dx & 0x81) == 0x81;
}

// One byte of standard input (function 3Fh on handle 0); -1 at its end.
int read_input_byte() {
  uint8_t byte = 0;
  Registers r = dosrt::registers_for(0x3F00);
  r.bx = 0;
  r.cx = 1;
  r.dx = dosrt::near_offset(&byte);
  if (!dosrt::int21(r) || r.ax == 0) return -1;
  return byte;
}

// Function 07h: a key without echo and without a Ctrl-C check.
uint8_t read_console_key() {
  Registers r = dosrt::registers_for(0x0700);
  dosrt::int21(r);
  return r.al();
}

}  // namespace

void DosConsole::clear() {
  scroll(0x06, 0, kLastRow, 0, attribute_);
  set_cursor_position(0, 0);
}

void DosConsole::insert_line() {
  int row = cursor_row();
  // One row moved down over itself is simply blanked, as on the bottom row.
  scroll(0x07, row, kLastRow, row == kLastRow ? 0 : 1, attribute_);
}

void DosConsole::scroll_up(int top, int bottom, int lines) { scroll(0x06, top, bottom, lines, attribute_); }

int DosConsole::cursor_row() { return cursor_position() >> 8; }

int DosConsole::cursor_column() { return cursor_position() & 0xFF; }

void DosConsole::move_cursor(int row, int column) {
  if (row < 0 || row > kLastRow || column < 0 || column > kLastColumn) return;
  set_cursor_position(row, column);
}

void DosConsole::put(char c) {
  const uint16_t at = cursor_position();
  put_cell(screen_segment(), at >> 8, at & 0xFF, c, attribute_);
}

void DosConsole::write(std::string_view text) {
  const uint16_t at = cursor_position();
  int row = at >> 8;
  int column = at & 0xFF;
  const uint16_t segment = screen_segment();
  while (!text.empty()) {
    const size_t room = static_cast<size_t>(kScreenColumns - column);
    const uint16_t n = static_cast<uint16_t>(text.size() < room ? text.size() : room);
    put_cells(segment, static_cast<uint16_t>((row * kScreenColumns + column) * 2), attribute_, text.data(), n);
    text.remove_prefix(n);
    column += n;
    if (column <= kLastColumn) break;
    column = 0;
    if (row == kLastRow) {
      scroll(0x06, 0, kLastRow, 1, attribute_);
    } else {
      ++row;
    }
  }
  set_cursor_position(row, column);
}

void DosConsole::write_line_end() {
  int row = cursor_row();
  if (row == kLastRow) {
    scroll(0x06, 0, kLastRow, 1, attribute_);
  } else {
    ++row;
  }
  set_cursor_position(row, 0);
}

void DosConsole::teletype(std::string_view text) {
  for (char c : text) {
    Registers r = video(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
    dosrt::int10(r);
  }
}

uint16_t DosConsole::read_cell(int row, int column) {
  uint16_t saved = cursor_position();
  set_cursor_position(row, column);
  Registers r = video(0x0800);
  dosrt::int10(r);
  set_cursor_position(saved >> 8, saved & 0xFF);
  return r.ax;
}

// Function 0Bh asks the keyboard; for redirected input, function 4406h
// (input status of handle 0) tells whether the file has a byte left, where
// DOSBox's 0Bh keeps answering yes at the end.
bool DosConsole::key_waiting() {
  Registers r = dosrt::registers_for(input_is_console() ? 0x0B00 : 0x4406);
  if (!dosrt::int21(r)) return false;
  return r.al() != 0;
}

bool DosConsole::input_is_keyboard() { return input_is_console(); }

int DosConsole::read_key() {
  if (!input_is_console()) return read_input_byte();
  uint8_t key = read_console_key();
  // A key without a character comes as 0, then its scan code.
  if (key == 0) return 0x100 | read_console_key();
  return key;
}

std::optional<std::string> DosConsole::read_line() {
  std::string line;
  int c = read_input_byte();
  if (c < 0) return std::nullopt;
  for (; c >= 0 && c != '\n'; c = read_input_byte()) {
    if (c != '\r') line.push_back(static_cast<char>(c));
  }
  return line;
}

}  // namespace platform
