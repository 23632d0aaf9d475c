/*
 * Plays both sides of a text console in memory: a row-major grid of cells with a 1-based cursor
 * and two current colours, and queues of scripted input. Written text first has each control
 * character turned into a single cell, then is laid down byte by byte, wrapping and scrolling as
 * it goes. Reading a line feeds scripted keys to keys::edit_line and echoes the edits through the
 * same writing path. Input must be scripted before it is read, as an exhausted script throws
 * instead of waiting.
 */
#include "testing/screen_model.h"

#include <algorithm>

#include "platform/control_characters.h"
#include "installer/key_input.h"
#include "platform/utf8.h"

ScreenModel::ScreenModel(bool utf8) : utf8_(utf8), cells_(kColumns * kRows) {}

void ScreenModel::script_key(std::string key) { keys_.push_back(std::move(key)); }

void ScreenModel::script_line(const std::string& text) {
  for (char c : text) keys_.push_back(std::string(1, c));
  keys_.push_back("\r");
}

Cell& ScreenModel::at(int column, int row) {
  // Callers keep both values in range, as nothing checks them here: column 80 of row 25 is index
  // 24 * 80 + 79 = 1999, the last of 2000.
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

const Cell& ScreenModel::cell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) {
    throw std::out_of_range("no such cell");
  }
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(cell(column, row).ch));
  }
  return text;
}

std::string ScreenModel::row_trimmed(int row) const {
  std::string text = row_text(row);
  // On an all-blank row the search gives npos, which + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Cell ScreenModel::blank() const {
  return Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
}

void ScreenModel::set_text_colour(int colour) { fg_ = colour & 0x0F; }

void ScreenModel::set_background(int colour) { bg_ = colour & 0x07; }

void ScreenModel::clear_screen() {
  std::fill(cells_.begin(), cells_.end(), blank());
  column_ = 1;
  row_ = 1;
}

void ScreenModel::insert_line() {
  // From the bottom up, so that each row is copied down before it is overwritten.
  for (int row = kRows; row > row_; --row) {
    for (int column = 1; column <= kColumns; ++column) at(column, row) = at(column, row - 1);
  }
  for (int column = 1; column <= kColumns; ++column) at(column, row_) = blank();
}

void ScreenModel::move_cursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

// The cells that `text` is written as: its bytes, a control character as
// one '?'.  A whole UTF-8 character is passed over at once, so that a
// continuation byte of one is not taken for a C1 control.
std::string ScreenModel::shown(std::string_view text) const {
  std::string cells;
  for (size_t i = 0; i < text.size();) {
    if (size_t control = controls::control_length(text, i, utf8_)) {
      cells.push_back('?');
      i += control;
      continue;
    }
    // At least one byte, as a length of 0 would keep the loop from ending.
    size_t length = utf8_ ? std::max<size_t>(utf8::char_length(text, i), 1) : 1;
    cells.append(text.substr(i, length));
    i += length;
  }
  return cells;
}

void ScreenModel::write_text(std::string_view text) {
  for (char c : shown(text)) {
    at(column_, row_) = Cell{static_cast<uint8_t>(c), static_cast<uint8_t>(fg_),
                             static_cast<uint8_t>(bg_)};
    if (++column_ > kColumns) write_line_end();
  }
}

void ScreenModel::write_line_end() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // Rows 2 to 25 move up by one; a forward copy suits this overlap, since the target lies before
  // the source.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  for (int column = 1; column <= kColumns; ++column) at(column, kRows) = blank();
}

bool ScreenModel::key_waiting() {
  if (keys_.empty()) throw ScriptEnded();
  return true;
}

void ScreenModel::take_key() {
  if (keys_.empty()) throw ScriptEnded();
  keys_.pop_front();
}

// Backspace's echo: back over the last character, onto the previous row when
// the line had wrapped there, and blank it.
void ScreenModel::erase_back() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
  at(column_, row_) = blank();
}

void ScreenModel::script_piped_line(const std::string& text) { piped_lines_.push_back(text); }

std::string ScreenModel::read_line() {
  // A piped line is taken ahead of any scripted keys and bypasses the line editor, so no byte in
  // it acts as an edit.
  if (!piped_lines_.empty()) {
    std::string piped = std::move(piped_lines_.front());
    piped_lines_.pop_front();
    write_text(piped);
    write_line_end();
    return piped;
  }
  std::string line;
  for (;;) {
    if (keys_.empty()) throw ScriptEnded();
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    std::string erased;
    switch (keys::edit_line(line, key, erased)) {
      case keys::LineEdit::kAdded:
        write_text(key);
        break;
      case keys::LineEdit::kErased:
        // Cells are counted, not bytes: on a UTF-8 screen the two bytes of U+0085 are one '?', so
        // one step back.
        for (size_t i = 0; i < shown(erased).size(); ++i) erase_back();
        break;
      case keys::LineEdit::kEnded:
        write_line_end();
        return line;
      case keys::LineEdit::kIgnored:
        break;
    }
  }
}
