#include "installer/bios_console.h"

#include "installer/key_input.h"

namespace installer {

namespace {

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

// One byte a character, the code page's: the line's rules are the other
// consoles' (key_input.h).
std::string BiosConsole::read_typed_line() {
  std::string line;
  for (int key; (key = screen_.read_key()) != kEndOfInput;) {
    // Keys without a character (arrows, F1...) come above the bytes.
    if (key > 0xFF) continue;
    const char c = static_cast<char>(key);
    const keys::LineEdit edit = keys::line_edit(std::string_view(&c, 1), line.size(), true);
    if (edit == keys::LineEdit::kEnded) break;
    if (edit == keys::LineEdit::kErased) {
      line.pop_back();
      erase_back();
    } else if (edit == keys::LineEdit::kAdded) {
      line.push_back(c);
      write_text(std::string_view(&c, 1));
    }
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
