#include "installer/terminal_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/control_characters.h"
#include "platform/utf8.h"

namespace {

// DOS palette index to ANSI colour index: blue and red, cyan and brown swap.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The code page 437 block characters that the screens are drawn with.
struct Block {
  unsigned char code;
  const char* utf8;
  const char* ascii;
};
constexpr Block kBlocks[] = {
    {219, "\u2588", "#"},   // full block
    {223, "\u2580", "\""},  // upper half block
    {220, "\u2584", "_"},   // lower half block
};

// The whole colour state in one sequence, so that nothing a child program
// set survives it.
std::string colour_sequence(int fg, int bg) {
  int fg_code = fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8];
  char sequence[32];
  int length =
      std::snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", fg_code, 40 + kAnsiColour[bg]);
  return std::string(sequence, static_cast<size_t>(length));
}

// A byte that starts no UTF-8 character and is no control, as the terminal
// is to show it.
void append_byte(std::string& out, unsigned char c, bool utf8) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  for (const Block& block : kBlocks) {
    if (c == block.code) {
      out.append(utf8 ? block.utf8 : block.ascii);
      return;
    }
  }
  // In a UTF-8 locale a lone high byte would be an invalid character; in
  // another it is the locale's own.
  out.push_back(utf8 ? '?' : static_cast<char>(c));
}

}  // namespace

void write_all(int fd, std::string_view bytes) {
  const char* next = bytes.data();
  size_t count = bytes.size();
  while (count > 0) {
    ssize_t n = ::write(fd, next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed terminal or pipe: nothing more can be shown
    }
    next += n;
    count -= static_cast<size_t>(n);
  }
}

TerminalWriter::TerminalWriter(int out_fd, const TerminalSetup& setup, ColoursNote note)
    : out_(out_fd), setup_(setup), note_(note) {
  if (setup_.rows < 1) setup_.rows = 25;
}

void TerminalWriter::emit(std::string_view bytes) { write_all(out_, bytes); }

void TerminalWriter::emit_colours() {
  if (!setup_.colour || (fg_ == shown_fg_ && bg_ == shown_bg_)) return;
  std::string sequence = colour_sequence(fg_, bg_);
  // Told before it is sent, so that a return from Ctrl-Z in the middle of
  // sending still finds it.
  if (note_) note_(sequence);
  coloured_ = true;
  emit(sequence);
  shown_fg_ = fg_;
  shown_bg_ = bg_;
}

void TerminalWriter::set_text_colour(int colour) {
  fg_ = colour & 0x0F;
  emit_colours();
}

void TerminalWriter::set_background(int colour) {
  bg_ = colour & 0x07;
  emit_colours();
}

void TerminalWriter::resend_colours() {
  shown_fg_ = -1;
  shown_bg_ = -1;
  emit_colours();
}

void TerminalWriter::reset_colours() {
  if (coloured_) {
    coloured_ = false;
    if (note_) note_("");
    emit("\x1b[0m");
  }
  shown_fg_ = -1;
  shown_bg_ = -1;
}

void TerminalWriter::clear_screen() {
  if (setup_.escapes) emit("\x1b[2J\x1b[H");
  column_ = 1;
  row_ = 1;
  forget_row_text();
}

void TerminalWriter::insert_line() {
  if (setup_.escapes) emit("\x1b[L");
  forget_row_text();  // the row is blank now
}

// The cursor's row holds nothing known before the cursor.
void TerminalWriter::forget_row_text() {
  row_text_.clear();
  row_text_column_ = column_;
}

void TerminalWriter::move_cursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > setup_.rows) return;
  if (!setup_.escapes) {
    move_plain(column);
    return;
  }
  char sequence[32];
  int length = row == row_ ? std::snprintf(sequence, sizeof sequence, "\x1b[%dG", column)
                           : std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  emit(std::string_view(sequence, static_cast<size_t>(length)));
  column_ = column;
  row_ = row;
  forget_row_text();
}

// Plain text has no way back: a move to the left starts a new line, and the
// columns up to the target are filled with blanks.
void TerminalWriter::move_plain(int column) {
  if (column < column_) {
    emit("\n");
    column_ = 1;
  }
  if (column > column_) {
    emit(std::string(static_cast<size_t>(column - column_), ' '));
    column_ = column;
  }
  forget_row_text();
}

// The length of the UTF-8 character at text[i] that goes to the terminal
// whole in one column, 0 when its bytes go one by one.
size_t TerminalWriter::whole_character(std::string_view text, size_t i) const {
  size_t length = utf8::char_length(text, i);
  if (setup_.utf8) return length;
  // Outside UTF-8 the terminal takes each byte for a character, and a byte
  // 0x80 to 0x9F for a control: such a byte must not pass inside the shape of
  // a UTF-8 character.
  for (size_t k = 1; k < length; ++k) {
    if (controls::control_length(text, i + k, false) > 0) return 0;
  }
  return length;
}

// Appends what the terminal is to be sent for the character at text[i] and
// returns how many bytes of `text` it took.
size_t TerminalWriter::append_character(std::string& out, std::string_view text, size_t i) const {
  if (size_t control = controls::control_length(text, i, setup_.utf8)) {
    out.push_back('?');  // never a control code the terminal would act on
    return control;
  }
  if (size_t length = whole_character(text, i)) {
    out.append(text.substr(i, length));
    return length;
  }
  append_byte(out, static_cast<unsigned char>(text[i]), setup_.utf8);
  return 1;
}

// How many columns write_text takes for `text`.
int TerminalWriter::columns(std::string_view text) const {
  std::string ignored;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++count) i += append_character(ignored, text, i);
  return count;
}

void TerminalWriter::write_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t length = append_character(out, text, i);
    row_text_.append(text.substr(i, length));
    i += length;
    ++column_;
    // DOS moves on to the next row at once; a terminal would hold the wrap
    // pending and a following line end would then leave no blank row.
    if (setup_.escapes && column_ > kColumns) {
      out.append("\r\n");
      next_row();
    }
  }
  emit(out);
}

void TerminalWriter::write_line_end() {
  emit(setup_.escapes ? "\r\n" : "\n");
  next_row();
}

void TerminalWriter::next_row() {
  column_ = 1;
  if (row_ < setup_.rows) {
    ++row_;
  } else {
    ++scrolls_;
  }
  forget_row_text();
}

void TerminalWriter::erase_back(std::string_view erased) {
  for (int count = columns(erased); count > 0; --count) {
    if (column_ > 1) {
      emit("\b \b");
      --column_;
    } else if (setup_.escapes && row_ > 1) {
      // Back over a wrap to the last column of the row above.
      char sequence[40];
      int length = std::snprintf(sequence, sizeof sequence, "\x1b[A\x1b[%dG \x1b[%dG",
                                 kColumns, kColumns);
      emit(std::string_view(sequence, static_cast<size_t>(length)));
      --row_;
      column_ = kColumns;
    }
  }
  // Only typed text is erased, after its prompt was taken by start_line.
  forget_row_text();
}

void TerminalWriter::start_line() {
  line_ = LineStart{row_, scrolls_, row_text_column_, row_text_};
}

void TerminalWriter::redraw_line(std::string_view typed) {
  resend_colours();
  // Rows scrolled off the top since the line began took its row up with them.
  int row = line_.row - (scrolls_ - line_.scrolls);
  if (setup_.escapes && row >= 1) {
    // The full position: the shell has left the terminal's cursor elsewhere.
    char sequence[40];
    int length =
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH\x1b[J", row, line_.column);
    emit(std::string_view(sequence, static_cast<size_t>(length)));
    row_ = row;
    column_ = line_.column;
    forget_row_text();
  } else {
    write_line_end();
    if (setup_.escapes) emit("\x1b[J");
    if (line_.column > 1) move_cursor(line_.column, row_);
  }
  line_.row = row_;
  line_.scrolls = scrolls_;
  write_text(line_.prompt);
  write_text(typed);
}

void TerminalWriter::ask_cursor_position() { emit("\x1b[6n"); }

void TerminalWriter::cursor_reported(int row, int column) {
  row_ = row < 1 ? 1 : row > setup_.rows ? setup_.rows : row;
  column_ = column < 1 ? 1 : column;
  forget_row_text();
  if (column_ > kColumns) {
    emit("\r\n");
    next_row();
  }
}
