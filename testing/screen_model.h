// An in-memory 80x25 colour text screen with a scripted keyboard: the console
// that the installer's run is tested on.  A byte is one cell, as on DOS,
// except that a control character, which the terminal console shows as one
// '?', is one '?' cell here too.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/console.h"

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// The run asked for a key press or a line when the script had none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the script has no more key presses") {}
};

class ScreenModel : public installer::Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // A blank screen in light grey on black, the cursor at column 1 of row 1,
  // whose control characters are those of a UTF-8 terminal.
  ScreenModel() : ScreenModel(true) {}
  // The same, with the control characters of a UTF-8 terminal when `utf8`,
  // else those of one that takes each byte for a character.
  explicit ScreenModel(bool utf8);

  // One key press as the keyboard sends it ("a", "\r", "\x7f", "\x1b[A").
  void script_key(std::string key);
  // Each character of `text` as a key press, then Enter.
  void script_line(const std::string& text);
  // The next line read is `text` as a console reading a stream delivers it:
  // whole, control characters and all (the caller cuts it as the stream
  // reader would), shown as if typed.
  void script_piped_line(const std::string& text);
  size_t keys_left() const { return keys_.size(); }

  const Cell& cell(int column, int row) const;
  // The 80 characters of a row.
  std::string row_text(int row) const;
  // The row's characters without the blanks after its last non-blank one.
  std::string row_trimmed(int row) const;
  int cursor_column() const { return column_; }
  int text_colour() const { return fg_; }
  int background() const { return bg_; }

  void set_text_colour(int colour) override;
  void set_background(int colour) override;
  void clear_screen() override;
  void insert_line() override;
  int cursor_row() override { return row_; }
  void move_cursor(int column, int row) override;
  void write_text(std::string_view text) override;
  void write_line_end() override;
  bool shows_a_control(std::string_view text) const override { return shown(text) != text; }
  // Both throw ScriptEnded when the script has no key press left.
  bool key_waiting() override;
  void take_key() override;
  std::string read_line() override;

 private:
  Cell& at(int column, int row);
  Cell blank() const;
  std::string shown(std::string_view text) const;
  void erase_back();

  bool utf8_ = true;
  std::vector<Cell> cells_;
  int column_ = 1;
  int row_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  std::deque<std::string> keys_;
  std::deque<std::string> piped_lines_;
};
