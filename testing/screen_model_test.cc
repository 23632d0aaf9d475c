/*
 * Checks the screen model through its public calls alone: each test sets up its own screen, writes
 * text or scripts keys, then compares cells, rows and cursor. Rows filled with their own number in
 * their own colours show where a scroll or an insertion carried them, and that colours travel with
 * the characters. The expected values rest on the 80 by 25 size and on the colours that the
 * filling helper leaves set.
 */
#include "testing/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a char and int colours so that expected cells read plainly; the casts are needed, as
// braces refuse to narrow an int.
Cell cell(char ch, int fg, int bg) {
  return Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
}

// Row n holds the text "row n" in colour n on background n % 8.
void fill_rows(ScreenModel& screen) {
  // The last pass leaves the cursor at column 7 of row 25, with text colour 25 % 16 = 9 on
  // background 25 % 8 = 1.
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    screen.move_cursor(1, row);
    screen.set_text_colour(row % 16);
    screen.set_background(row % 8);
    screen.write_text("row " + std::to_string(row));
  }
}

TEST(ScreenModel, ClearBlanksEveryCellInTheCurrentColoursAndHomesTheCursor) {
  ScreenModel screen;
  fill_rows(screen);
  screen.set_text_colour(14);
  screen.set_background(1);
  screen.clear_screen();
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
  for (int row : {1, 13, 25}) {
    for (int column : {1, 40, 80}) EXPECT_EQ(screen.cell(column, row), cell(' ', 14, 1));
  }
}

TEST(ScreenModel, SettingOneColourKeepsTheOther) {
  ScreenModel screen;
  screen.set_background(1);
  screen.set_text_colour(15);
  // Set back after the text colour, so a background change that also reset the text colour would
  // show in 'a'.
  screen.set_background(0);
  screen.write_text("a");
  screen.set_text_colour(9);
  screen.write_text("b");
  EXPECT_EQ(screen.cell(1, 1), cell('a', 15, 0));
  EXPECT_EQ(screen.cell(2, 1), cell('b', 9, 0));
}

TEST(ScreenModel, TextWrapsRightAfterColumn80) {
  ScreenModel screen;
  screen.write_text(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 2);
  // A line end now leaves row 2 blank, as DOS does.
  screen.write_line_end();
  EXPECT_EQ(screen.cursor_row(), 3);
  screen.move_cursor(78, 3);
  // Columns 78 to 80 take "abc"; the wrap then puts "de" in columns 1 and 2 of row 4, hence the
  // cursor at column 3.
  screen.write_text("abcde");
  EXPECT_EQ(screen.row_trimmed(3), std::string(77, ' ') + "abc");
  EXPECT_EQ(screen.row_trimmed(4), "de");
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(ScreenModel, TheBottomRowScrollsWithTheNewRowInTheCurrentColours) {
  ScreenModel screen;
  fill_rows(screen);
  screen.set_text_colour(12);
  screen.set_background(1);
  screen.write_line_end();
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.row_trimmed(1), "row 2");
  // Row 2 was filled in colour 2 on background 2, so its colours came up with its text.
  EXPECT_EQ(screen.cell(1, 1), cell('r', 2, 2));
  EXPECT_EQ(screen.row_trimmed(24), "row 25");
  // The filling left text colour 9; 12 here shows that the new row takes the colours in force when
  // the scroll happens.
  for (int column : {1, 80}) EXPECT_EQ(screen.cell(column, 25), cell(' ', 12, 1));

  // A wrap from the bottom row scrolls too.
  screen.move_cursor(79, 25);
  // 'x' and 'y' fill columns 79 and 80, and the scroll follows at once: both end up on row 24, and
  // 'z' starts the new row 25.
  screen.write_text("xyz");
  EXPECT_EQ(screen.row_trimmed(24), std::string(78, ' ') + "xy");
  EXPECT_EQ(screen.row_trimmed(25), "z");
  EXPECT_EQ(screen.row_trimmed(1), "row 3");
}

TEST(ScreenModel, InsertLineMovesTheRowsBelowDownAndKeepsTheCursor) {
  ScreenModel screen;
  fill_rows(screen);
  screen.move_cursor(5, 10);
  screen.set_background(3);
  screen.insert_line();
  EXPECT_EQ(screen.cursor_column(), 5);
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.row_trimmed(9), "row 9");
  // The text colour is still the one fill_rows set for row 25, as only the background was changed
  // since.
  EXPECT_EQ(screen.cell(1, 10), cell(' ', 25 % 16, 3));
  EXPECT_EQ(screen.cell(80, 10).bg, 3);
  EXPECT_EQ(screen.row_trimmed(11), "row 10");
  EXPECT_EQ(screen.cell(1, 11), cell('r', 10, 2));
  EXPECT_EQ(screen.row_trimmed(25), "row 24");  // row 25 is lost
}

TEST(ScreenModel, InsertLineOnTheBottomRowOnlyBlanksIt) {
  ScreenModel screen;
  fill_rows(screen);
  screen.move_cursor(3, 25);
  // Row 25 was filled on background 1, so a 0 found there afterwards proves that the row was
  // blanked anew.
  screen.set_background(0);
  screen.insert_line();
  EXPECT_EQ(screen.row_trimmed(24), "row 24");
  EXPECT_EQ(screen.row_trimmed(25), "");
  EXPECT_EQ(screen.cell(1, 25).bg, 0);
  EXPECT_EQ(screen.cursor_column(), 3);
  EXPECT_EQ(screen.cursor_row(), 25);
}

TEST(ScreenModel, MovesOutsideTheScreenAreIgnored) {
  ScreenModel screen;
  screen.move_cursor(7, 4);
  // The first four pairs are one step past each edge with the other value valid, so each bound is
  // tested by itself.
  for (auto [column, row] : {std::pair{0, 4}, {81, 4}, {7, 0}, {7, 26}, {-1, -1}}) {
    screen.move_cursor(column, row);
    EXPECT_EQ(screen.cursor_column(), 7);
    EXPECT_EQ(screen.cursor_row(), 4);
  }
  screen.move_cursor(80, 25);
  EXPECT_EQ(screen.cursor_column(), 80);
}

TEST(ScreenModel, ReadLineEchoesEditsAndEndsTheLine) {
  ScreenModel screen;
  screen.set_text_colour(7);
  screen.move_cursor(4, 8);
  for (const char* key : {"C", ":", "\x1b[A", "x", "\x7f", "\\", "G", "\x1bOP", "\r"}) {
    screen.script_key(key);
  }
  screen.script_key("left");
  EXPECT_EQ(screen.read_line(), "C:\\G");
  EXPECT_EQ(screen.row_trimmed(8), "   C:\\G");
  EXPECT_EQ(screen.cell(4, 8), cell('C', 7, 0));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 9);
  EXPECT_EQ(screen.keys_left(), 1u);  // keys after Enter stay for later
}

TEST(ScreenModel, ReadLineTakesAt126CharactersAndErasesBackOverTheWrap) {
  ScreenModel screen;
  screen.move_cursor(4, 8);
  screen.script_line(std::string(130, 'a'));
  EXPECT_EQ(screen.read_line(), std::string(126, 'a'));
  // From column 4, 77 characters fit on row 8, and the other 126 - 77 = 49 go on row 9; the last
  // four typed are dropped without an echo.
  EXPECT_EQ(screen.row_text(8), "   " + std::string(77, 'a'));
  EXPECT_EQ(screen.row_trimmed(9), std::string(49, 'a'));
  EXPECT_EQ(screen.cursor_row(), 10);

  // 77 characters fill row 8 up to column 80 and put the cursor on row 9;
  // two Backspaces then take the last two back off row 8.
  screen.move_cursor(4, 8);
  screen.script_line(std::string(77, 'b') + "\x7f\x7f" + "c");
  EXPECT_EQ(screen.read_line(), std::string(75, 'b') + "c");
  // The 'c' lands in column 79, where the second Backspace stopped; column 80 keeps the blank that
  // the first one left.
  EXPECT_EQ(screen.row_text(8), "   " + std::string(75, 'b') + "c ");
}

// As on the terminal: every control character is one '?' cell, and the
// title bar's code page 437 blocks stay as they are.
TEST(ScreenModel, ControlCharactersAreOneQuestionMarkCellEach) {
  struct Case {
    bool utf8;
    std::string text;
    std::string cells;
  };
  const Case cases[] = {
      {true, "a\x1b[2J\t\x7f", "a?[2J??"},
      {true, "a\xc2\x9b" "2J\xc2\x80\xc2\x9f", "a?2J??"},
      {true, "\x85\xc2\xa0\xe2\x80\xa6", "?\xc2\xa0\xe2\x80\xa6"},  // U+2026 stays whole
      {false, "a\x9b" "2J\x80\x9f\xa0", "a?2J??\xa0"},
      {false, "\xc2\x85\xe2\x80\xa6", "\xc2?\xe2?\xa6"},
      {true, "\xdb\xdf\xdc", "\xdb\xdf\xdc"},
      {false, "\xdb\xdf\xdc", "\xdb\xdf\xdc"},
  };
  for (const Case& c : cases) {
    ScreenModel screen(c.utf8);
    screen.write_text(c.text);
    EXPECT_EQ(screen.row_trimmed(1), c.cells) << testing::PrintToString(c.text);
    // Holds because each case is shorter than a row; a text of 80 cells would wrap the cursor to
    // column 1.
    EXPECT_EQ(screen.cursor_column(), static_cast<int>(c.cells.size()) + 1);
  }
}

TEST(ScreenModel, ReadLineEchoesAControlCharacterAsOneCellAndErasesIt) {
  ScreenModel screen;
  screen.move_cursor(4, 8);
  // The first Backspace takes "b", the second both bytes of "\xc2\x85" but just one cell. The lone
  // "\x9b" then stays in the line as typed, though it is echoed as '?'.
  for (const char* key : {"a", "\xc2\x85", "b", "\x7f", "\x7f", "\x9b", "\r"}) {
    screen.script_key(key);
  }
  EXPECT_EQ(screen.read_line(), "a\x9b");
  EXPECT_EQ(screen.row_trimmed(8), "   a?");
}

TEST(ScreenModel, KeysComeFromTheScriptOneWholePressAtATime) {
  ScreenModel screen;
  // Three bytes in one script entry, so a single take_key empties the script.
  screen.script_key("\x1b[A");
  EXPECT_TRUE(screen.key_waiting());
  EXPECT_TRUE(screen.key_waiting());  // looking does not take it
  screen.take_key();
  EXPECT_EQ(screen.keys_left(), 0u);
  EXPECT_THROW(screen.key_waiting(), ScriptEnded);
  EXPECT_THROW(screen.read_line(), ScriptEnded);
}

}  // namespace
