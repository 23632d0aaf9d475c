/*
 * Checks the key rules on plain byte strings, with no terminal involved. key_length is tried on
 * single presses, then in the loop a reader would run: measure, take that many bytes off the
 * front, measure the rest. The edit_line tests carry one line through a series of keys, so each
 * expectation depends on the calls before it. The last test takes a cursor report out of mixed
 * input and checks that the bytes around it survive.
 */
#include "installer/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of key_length and its expected result; a length of 0 means that more bytes must be
// waited for.
struct KeyCase {
  std::string bytes;
  bool at_end;
  size_t length;
};

TEST(KeyLength, OnePressAtTheStartOfTheBytes) {
  // Alt+a is written as two adjacent literals because a hex escape runs on through every hex
  // digit: in one literal the a would become part of the escape.
  const std::vector<KeyCase> cases = {
      {"a", false, 1},
      {"ab", false, 1},
      {"\x7f", false, 1},
      {"\x1b[A", false, 3},          // Up
      {"\x1b[Ax", false, 3},
      {"\x1bOP", false, 3},          // F1, xterm
      {"\x1b[15~", false, 5},        // F5
      {"\x1b[[A", false, 4},         // F1, linux console
      {"\x1b[1;5C", false, 6},       // Ctrl+Right
      {"\x1b", false, 0},            // Escape or the start of a sequence: wait
      {"\x1b", true, 1},             // a lone Escape
      {"\x1b[1", false, 0},
      {"\x1b[1", true, 3},
      {"\x1bO", false, 0},
      {"\x1b\x1b[A", false, 1},      // Escape, then Up
      {"\x1b" "a", false, 2},        // Alt+a
      {"\x1b[1\n", false, 3},        // a sequence cut short by a control byte
      {"\xc3\xa9x", false, 2},       // U+00E9
      {"\xe2\x82\xac", false, 3},    // U+20AC
      {"\xe2\x82", false, 0},
      {"\xe2\x82", true, 2},
      {"\xc3x", false, 1},           // a lead byte without its continuation
      {"\xe9", false, 0},            // Latin-1: waits for a continuation ...
      {"\xe9", true, 1},             // ... and is one key when none comes
  };
  for (const KeyCase& c : cases) {
    // The bytes are printed escaped, since a raw escape sequence in a failure message would act on
    // the terminal.
    EXPECT_EQ(keys::key_length(c.bytes, c.at_end), c.length)
        << testing::PrintToString(c.bytes) << " at_end=" << c.at_end;
  }
}

TEST(KeyLength, SplitsOneReadOfSeveralPresses) {
  // Up Up F12 a, as tmux sent them in one read.
  std::string bytes = "\x1b[A\x1b[A\x1b[24~a";
  std::vector<std::string> presses;
  while (!bytes.empty()) {
    size_t n = keys::key_length(bytes, false);
    // This must be an ASSERT: a length of 0 would erase nothing and the loop would never end.
    ASSERT_GT(n, 0u);
    presses.push_back(bytes.substr(0, n));
    bytes.erase(0, n);
  }
  EXPECT_EQ(presses, (std::vector<std::string>{"\x1b[A", "\x1b[A", "\x1b[24~", "a"}));
}

// The input is 102 bytes of a sequence with no final byte. If the answer stayed 0, a reader would
// collect bytes for ever and no later key would get through.
TEST(KeyLength, AnUnendingSequenceIsCut) {
  std::string bytes = "\x1b[" + std::string(100, '1');
  size_t n = keys::key_length(bytes, false);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, 40u);
}

// For calls where only the result and the line matter; the bytes taken off are dropped.
keys::LineEdit edit(std::string& line, const std::string& key) {
  std::string erased;
  return keys::edit_line(line, key, erased);
}

TEST(EditLine, AddsErasesAndEnds) {
  std::string line;
  EXPECT_EQ(edit(line, "C"), keys::LineEdit::kAdded);
  EXPECT_EQ(edit(line, "\xc3\xa9"), keys::LineEdit::kAdded);
  EXPECT_EQ(line, "C\xc3\xa9");
  std::string erased;
  EXPECT_EQ(keys::edit_line(line, "\x7f", erased), keys::LineEdit::kErased);
  EXPECT_EQ(erased, "\xc3\xa9");  // the whole character
  // Both 0x7f and 0x08 count as Backspace. The line is down to "C" here, so this one empties it
  // and the next has nothing to erase.
  EXPECT_EQ(keys::edit_line(line, "\x08", erased), keys::LineEdit::kErased);
  EXPECT_EQ(line, "");
  EXPECT_EQ(edit(line, "\x7f"), keys::LineEdit::kIgnored);
  for (const char* key : {"\x1b[A", "\x1bOP", "\t", "\x1b", "\x01", "\x1b" "a"}) {
    EXPECT_EQ(edit(line, key), keys::LineEdit::kIgnored) << testing::PrintToString(key);
  }
  EXPECT_EQ(line, "");
  EXPECT_EQ(edit(line, " "), keys::LineEdit::kAdded);
  EXPECT_EQ(edit(line, "\n"), keys::LineEdit::kEnded);
  EXPECT_EQ(edit(line, "\r"), keys::LineEdit::kEnded);
  EXPECT_EQ(line, " ");
}

// The limit counts bytes, and a character that does not fit whole is refused whole: 125 + 2 is
// over 126, while 125 + 1 just fits.
TEST(EditLine, HoldsAtMost126Characters) {
  std::string line(125, 'x');
  EXPECT_EQ(edit(line, "\xc3\xa9"), keys::LineEdit::kIgnored);  // would make 127
  EXPECT_EQ(edit(line, "y"), keys::LineEdit::kAdded);
  EXPECT_EQ(edit(line, "z"), keys::LineEdit::kIgnored);
  EXPECT_EQ(line, std::string(125, 'x') + "y");
  EXPECT_EQ(edit(line, "\x7f"), keys::LineEdit::kErased);
  EXPECT_EQ(edit(line, "z"), keys::LineEdit::kAdded);
  EXPECT_EQ(line.size(), 126u);
}

// The arrow key before the report also begins with ESC [, so the search has to go on past a
// sequence that is not a report.
TEST(CursorReport, IsTakenFromAmongTypedKeys) {
  std::string bytes = "a\x1b[A\x1b[12;81Rb";
  int row = 0, column = 0;
  ASSERT_TRUE(keys::take_cursor_report(bytes, row, column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 81);
  EXPECT_EQ(bytes, "a\x1b[Ab");

  // Empty input, a report not yet complete, one number only, a missing row, and another key's
  // sequence. Each must stay as it was, since the bytes may still be keys or the start of a
  // report.
  for (std::string none : {"", "\x1b[12;", "\x1b[12R", "\x1b[;5R", "x\x1b[24~"}) {
    std::string before = none;
    EXPECT_FALSE(keys::take_cursor_report(none, row, column)) << testing::PrintToString(before);
    EXPECT_EQ(none, before);
  }
}

}  // namespace
