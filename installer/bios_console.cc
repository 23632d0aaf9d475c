#include "installer/bios_console.h"

#include "installer/key_input.h"

namespace installer {

namespace {

constexpr int kEnter = '\r';
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;  // Ctrl-Backspace
constexpr int kEndOfInput = -1;

}  // namespace

BiosConsole::BiosConsole() : keyboard_(screen_.input_is_keyboard()) { apply_colours(); }

void BiosConsole::set_text_colour(int colour) {
  foreground_ = colour & 0x0F;
  apply_colours();
}

void BiosConsole::set_background(int colour) {
  background_ = colour & 0x07;
  apply_colours();
}

// A file has a byte to give or has ended; either way a pause passes, as it
// does at the end of a piped input on POSIX.
bool BiosConsole::key_waiting() { return keyboard_ ? screen_.key_waiting() : true; }

void BiosConsole::take_key() { screen_.read_key(); }

std::string BiosConsole::read_line() { return keyboard_ ? read_typed_line() : read_redirected_line(); }

std::string BiosConsole::read_typed_line() {
  std::string line;
  for (;;) {
    int key = screen_.read_key();
    if (key == kEnter || key == kEndOfInput) break;
    if (key == kBackspace || key == kDelete) {
      if (!line.empty()) {
        line.pop_back();
        erase_back();
      }
      continue;
    }
    // Keys without a character (arrows, F1...) and control keys do nothing.
    if (key < 0x20 || key > 0xFF || line.size() >= keys::kLineLimit) continue;
    const char c = static_cast<char>(key);
    line.push_back(c);
    write_text(std::string_view(&c, 1));
  }
  screen_.write_line_end();
  return line;
}

std::string BiosConsole::read_redirected_line() {
  std::string line;
  for (int c = screen_.read_key(); c != kEndOfInput && c != '\n'; c = screen_.read_key()) {
    if (c != '\r' && line.size() < keys::kLineLimit) line.push_back(static_cast<char>(c));
  }
  write_text(line);
  screen_.write_line_end();
  return line;
}

void BiosConsole::erase_back() {
  int row = screen_.cursor_row();
  int column = screen_.cursor_column();
  if (column > 0) {
    --column;
  } else if (row > 0) {
    --row;
    column = platform::kScreenColumns - 1;
  }
  screen_.move_cursor(row, column);
  screen_.put(' ');
}

}  // namespace installer
