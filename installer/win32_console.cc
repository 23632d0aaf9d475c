#include "installer/win32_console.h"

#include <windows.h>

#include "installer/key_input.h"
#include "platform/control_characters.h"
#include "platform/utf8.h"
#include "platform/win32_text.h"

namespace installer {

namespace {

// How long a pause looks for a key before it asks again.
constexpr DWORD kKeyPollMs = 20;

// A key without a character (an arrow, F1, Home) as the bytes of an arrow,
// which a typed line ignores and a pause takes as a key press, as DOS does.
constexpr char kKeyWithoutCharacter[] = "\x1b[A";

// The line at the end of a run in a console of its own, in the pause's
// colours.
constexpr char kHoldText[] = "Press any key to close this window...";

bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// The screens' frames are drawn with code page 437's block characters, bytes
// that start no UTF-8 character: on the console they are the characters
// they stand for there, as on a terminal.
std::string with_blocks(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : utf8::well_formed_length(text, i);
    if (length > 0) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case 0xDB: shown += "\u2588"; break;  // full block
      case 0xDF: shown += "\u2580"; break;  // upper half block
      case 0xDC: shown += "\u2584"; break;  // lower half block
      default: shown.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return shown;
}

TerminalSetup stream_setup() {
  TerminalSetup setup;
  setup.utf8 = true;
  return setup;
}

}  // namespace

Win32Console::Win32Console() : input_(::GetStdHandle(STD_INPUT_HANDLE)) {
  DWORD mode = 0;
  if (input_ != nullptr && input_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(input_, &mode)) {
    input_mode_ = mode;
    screen_ = platform::Win32Screen::open();
  }
  if (screen_) {
    // Key presses one by one, without the console's own line editing and
    // echo; Ctrl-C comes as a key (the run ends by Enter alone, never half
    // way through a copy).
    ::SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS);
    screen_->set_colours(foreground_, background_);
  } else {
    stream_.emplace(1, stream_setup());
  }
}

Win32Console::~Win32Console() { restore(); }

// The console as it was: its own buffer, and its input's line editing and
// echo for whatever runs in it next.
void Win32Console::restore() {
  if (!screen_) return;
  screen_.reset();
  ::SetConsoleMode(input_, input_mode_);
}

bool Win32Console::console_of_its_own() const {
  if (!screen_) return false;
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void Win32Console::hold_until_key(std::string_view report) {
  if (!screen_) return;
  if (!report.empty()) {
    write_text(report);
    write_line_end();
  }
  set_text_colour(12);
  write_text(kHoldText);
  set_text_colour(7);
  // Keys already typed (a second press at the last pause) would close the
  // window before the player has read it.
  ::FlushConsoleInputBuffer(input_);
  pending_.clear();
  INPUT_RECORD record;
  DWORD got = 0;
  for (;;) {
    if (!::ReadConsoleInputW(input_, &record, 1, &got)) return;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

void Win32Console::set_text_colour(int colour) {
  foreground_ = colour & 0x0F;
  if (screen_) screen_->set_colours(foreground_, background_);
  if (stream_) stream_->set_text_colour(colour);
}

void Win32Console::set_background(int colour) {
  background_ = colour & 0x07;
  if (screen_) screen_->set_colours(foreground_, background_);
  if (stream_) stream_->set_background(colour);
}

void Win32Console::clear_screen() {
  if (screen_) screen_->clear();
  if (stream_) stream_->clear_screen();
}

void Win32Console::insert_line() {
  if (screen_) screen_->insert_line();
  if (stream_) stream_->insert_line();
}

int Win32Console::cursor_row() {
  if (screen_) return screen_->cursor_row() + 1;
  return stream_ ? stream_->row() : 1;
}

void Win32Console::move_cursor(int column, int row) {
  if (screen_) screen_->move_cursor(row - 1, column - 1);
  if (stream_) stream_->move_cursor(column, row);
}

void Win32Console::write_text(std::string_view text) {
  if (screen_) screen_->write(controls::shown_safely(with_blocks(text), true));
  if (stream_) stream_->write_text(text);
}

void Win32Console::write_line_end() {
  if (screen_) screen_->write_line_end();
  if (stream_) stream_->write_line_end();
}

bool Win32Console::shows_a_control(std::string_view text) const {
  return controls::shown_safely(text, true) != text;
}

bool Win32Console::fill_from_console(int wait_ms) {
  if (::WaitForSingleObject(input_, wait_ms < 0 ? INFINITE : static_cast<DWORD>(wait_ms)) != WAIT_OBJECT_0) {
    return false;
  }
  INPUT_RECORD records[32];
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, records, 32, &got) || got == 0) return false;
  bool added = false;
  std::wstring characters;
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    const wchar_t c = key.uChar.UnicodeChar;
    for (WORD n = 0; n < (key.wRepeatCount ? key.wRepeatCount : 1); ++n) {
      if (c != 0) {
        // A character outside the Basic Multilingual Plane comes as two
        // presses, one for each half of the surrogate pair.
        characters.push_back(c);
        if (c >= 0xD800 && c <= 0xDBFF) continue;
      } else if (key.wVirtualKeyCode == VK_ESCAPE) {
        characters.push_back(L'\x1b');
      } else if (is_modifier(key.wVirtualKeyCode)) {
        continue;
      }
      pending_ += platform::narrow(characters);
      if (c == 0 && key.wVirtualKeyCode != VK_ESCAPE) pending_ += kKeyWithoutCharacter;
      characters.clear();
      added = true;
    }
  }
  return added;
}

bool Win32Console::fill_from_stream(int wait_ms) {
  if (end_of_input_) return false;
  DWORD available = 0;
  // A pause asks a pipe whether anything waits; a pipe that cannot tell
  // (wine's view of a POSIX pipe) is read, which waits for the next byte
  // or the end, as a file is.
  if (wait_ms >= 0 && ::GetFileType(input_) == FILE_TYPE_PIPE) {
    if (::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
      if (available == 0) {
        ::Sleep(static_cast<DWORD>(wait_ms));
        return false;
      }
    } else if (::GetLastError() == ERROR_BROKEN_PIPE) {
      end_of_input_ = true;  // the writer has gone
      return false;
    }
  }
  char buffer[4096];
  DWORD got = 0;
  const DWORD want = available > 0 && available < sizeof buffer ? available : sizeof buffer;
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE || !::ReadFile(input_, buffer, want, &got, nullptr) ||
      got == 0) {
    end_of_input_ = true;
    return false;
  }
  pending_.append(buffer, got);
  return true;
}

bool Win32Console::fill(int wait_ms) { return screen_ ? fill_from_console(wait_ms) : fill_from_stream(wait_ms); }

size_t Win32Console::whole_key(int wait_ms) {
  for (;;) {
    if (!pending_.empty()) {
      const size_t length = keys::key_length(pending_, screen_ != nullptr || end_of_input_);
      if (length > 0) return length;
    }
    if (!fill(wait_ms)) {
      if (!pending_.empty()) return keys::key_length(pending_, true);
      if (wait_ms >= 0 || end_of_input_) return 0;
    }
  }
}

// At the end of the input no key can come; a pause passes.
bool Win32Console::key_waiting() { return whole_key(static_cast<int>(kKeyPollMs)) > 0 || end_of_input_; }

void Win32Console::take_key() { pending_.erase(0, whole_key(0)); }

std::string Win32Console::read_line() {
  std::string line;
  if (!screen_) {
    // The stream's line, cut after 127 characters so that the caller can
    // tell it did not fit, and shown as if typed.
    for (;;) {
      const size_t end = pending_.find('\n');
      const size_t take = end == std::string::npos ? pending_.size() : end + 1;
      for (size_t i = 0; i < take; ++i) {
        const char c = pending_[i];
        if (c != '\r' && c != '\n' && line.size() <= keys::kLineLimit) line.push_back(c);
      }
      pending_.erase(0, take);
      if (end != std::string::npos || !fill(-1)) break;
    }
    stream_->write_text(line);
    stream_->write_line_end();
    return line;
  }
  for (;;) {
    const size_t length = whole_key(-1);
    if (length == 0) break;
    const std::string key = pending_.substr(0, length);
    pending_.erase(0, length);
    std::string erased;
    const keys::LineEdit edit = keys::edit_line(line, key, erased);
    if (edit == keys::LineEdit::kEnded) break;
    if (edit == keys::LineEdit::kAdded) write_text(key);
    if (edit == keys::LineEdit::kErased) erase_back();
  }
  screen_->write_line_end();
  return line;
}

// Backspace's echo: the cursor back one cell (onto the row above when the
// line had wrapped), and that cell blank; a character is one cell.
void Win32Console::erase_back() {
  int row = screen_->cursor_row();
  int column = screen_->cursor_column();
  if (column > 0) {
    --column;
  } else if (row > 0) {
    --row;
    column = platform::Win32Screen::kColumns - 1;
  }
  screen_->move_cursor(row, column);
  screen_->put(u' ');
}

}  // namespace installer
