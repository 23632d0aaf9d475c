// The installer's console on DOS: the colour text screen through the video
// BIOS (platform/dos_console.h), and keys and lines from DOS's standard
// input, so that `INSTALL.EXE < KEYS.TXT` runs without a keyboard.  The
// Console counts rows and columns from 1, the BIOS from 0.
//
// From the keyboard a line is typed and edited by the other consoles' rules
// (key_input.h), echoed in the current colours, one byte a character as the
// DOS keyboard sends them.  From a
// redirected input, as on POSIX: the line is read up to its line feed
// (carriage returns dropped, cut at 126 characters) and shown as if typed;
// each byte after it is one key press, and at the end of the input every
// pause passes.
//
// A control character (C0 or DEL) shows as one '?', as on the other
// consoles; the bytes 0x80 to 0x9F, C1 controls elsewhere, are letters of
// DOS's code page and show as such.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "installer/console.h"
#include "platform/dos_console.h"

namespace installer {

class BiosConsole : public Console {
 public:
  BiosConsole();

  void set_text_colour(int colour) override;
  void set_background(int colour) override;
  void clear_screen() override { screen_.clear(); }
  void insert_line() override { screen_.insert_line(); }
  int cursor_row() override { return screen_.cursor_row() + 1; }
  void move_cursor(int column, int row) override { screen_.move_cursor(row - 1, column - 1); }
  void write_text(std::string_view text) override { screen_.write(text); }
  void write_line_end() override { screen_.write_line_end(); }
  bool key_waiting() override;
  void take_key() override;
  std::string read_line() override;

 private:
  void apply_colours() { screen_.set_colours(foreground_, background_); }
  std::string read_typed_line();
  std::string read_redirected_line();
  // Backspace's echo: the cursor back one cell (onto the row above when the
  // line had wrapped), and that cell blank.
  void erase_back();

  platform::DosConsole screen_;
  bool keyboard_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace installer
