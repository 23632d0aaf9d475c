// The installer's console on Windows.  When standard input and output are
// both a console: the 80x25 screen (platform/win32_console.h), drawn through
// the classic console API, and key presses from the console's input
// (ReadConsoleInputW), a line typed and edited as on the other consoles,
// with the same rules (installer/key_input.h).  Otherwise (a pipe, a file)
// the plain stream form of the POSIX installer (terminal_writer.h without
// escapes, its lines ending in CR LF), and the answer and the keys from the
// stream as there: the line up to its line feed, carriage returns dropped,
// then one key a press, and every pause passes at the end of the input.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "installer/console.h"
#include "installer/terminal_writer.h"
#include "platform/win32_console.h"

namespace installer {

class Win32Console : public Console {
 public:
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  bool on_screen() const { return screen_ != nullptr; }
  // The console's own screen buffer back (on_screen() no more): main calls
  // it before it prints the run-time error report.
  void restore();

  // Whether the console is this program's alone (no shell or other program
  // attached to it): started by a double-click, its window goes when the
  // program ends.  False on the stream form.
  bool console_of_its_own() const;
  // The end of a run in a console of its own: REPORT (when not empty) and a
  // line asking for a key on the screen, keys pressed before it dropped,
  // then a key press awaited, so that the last screen stays readable.
  void hold_until_key(std::string_view report);

  void set_text_colour(int colour) override;
  void set_background(int colour) override;
  void clear_screen() override;
  void insert_line() override;
  int cursor_row() override;
  void move_cursor(int column, int row) override;
  void write_text(std::string_view text) override;
  void write_line_end() override;
  // C1 controls too, as the screen and the stream take UTF-8.
  bool shows_a_control(std::string_view text) const override;
  bool key_waiting() override;
  void take_key() override;
  std::string read_line() override;

 private:
  // The first whole key press in pending_, after reading what is waiting
  // (for up to `wait_ms`; -1 for as long as it takes); 0 when none.
  size_t whole_key(int wait_ms);
  bool fill(int wait_ms);
  bool fill_from_console(int wait_ms);
  bool fill_from_stream(int wait_ms);
  void erase_back();

  std::unique_ptr<platform::Win32Screen> screen_;
  std::optional<TerminalWriter> stream_;
  void* input_;
  unsigned long input_mode_ = 0;  // the console input's mode before ours
  std::string pending_;  // key presses read and not yet taken, as UTF-8 bytes
  bool end_of_input_ = false;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace installer
