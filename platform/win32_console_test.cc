// The 80x25 screen on a console of the test's own (AllocConsole: under
// wine the null graphics driver makes one without a display), read back
// cell by cell as a harness reads a console.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32_console.h"
#include "platform/win32_programs.h"

namespace {

using platform::Win32Screen;

// A console of the test's own as standard output, for one test.
class Win32ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_EQ(Win32Screen::open(), nullptr) << "the test's output is a pipe, no console";
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    console_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console_, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, console_);
  }
  void TearDown() override {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
    ::CloseHandle(console_);
    ::FreeConsole();
  }
  // The characters of a row of the screen, trailing blanks left out.
  static std::string row_text(const Win32Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < Win32Screen::kColumns; ++column) {
      text.push_back(static_cast<char>(screen.read_cell(row, column).character));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  HANDLE saved_output_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
};

TEST_F(Win32ScreenTest, DrawsCellsInTheAttributeAndWrapsAndScrollsAsDos) {
  std::unique_ptr<Win32Screen> screen = Win32Screen::open();
  ASSERT_TRUE(screen);
  screen->set_colours(14, 1);
  screen->clear();
  EXPECT_EQ(screen->read_cell(24, 79).attribute, 0x1E);
  screen->move_cursor(3, 2);
  screen->set_colours(15, 4);
  screen->write("Caf\xC3\xA9");  // "Café"
  EXPECT_EQ(row_text(*screen, 3), "  Caf\xE9");
  EXPECT_EQ(screen->read_cell(3, 5).character, u'\u00E9');
  EXPECT_EQ(screen->read_cell(3, 2).attribute, 0x4F);
  EXPECT_EQ(screen->read_cell(3, 6).attribute, 0x1E);
  EXPECT_EQ(screen->cursor_column(), 6);
  screen->move_cursor(99, 0);  // outside: ignored
  EXPECT_EQ(screen->cursor_row(), 3);

  // 82 characters from the start of the bottom row: 80 there, and the
  // screen scrolls up one row for the last 2.
  screen->move_cursor(24, 0);
  screen->write(std::string(80, 'x') + "yz");
  EXPECT_EQ(row_text(*screen, 23), std::string(80, 'x'));
  EXPECT_EQ(row_text(*screen, 24), "yz");
  EXPECT_EQ(row_text(*screen, 2), "  Caf\xE9");
  EXPECT_EQ(screen->cursor_row(), 24);
  EXPECT_EQ(screen->cursor_column(), 2);
  // Exactly 80: the cursor goes on to the next row at once.
  screen->move_cursor(10, 0);
  screen->write(std::string(80, 'w'));
  EXPECT_EQ(screen->cursor_row(), 11);
  EXPECT_EQ(screen->cursor_column(), 0);
}

TEST_F(Win32ScreenTest, InsertLineMovesTheRowsBelowDownAndLosesTheBottom) {
  std::unique_ptr<Win32Screen> screen = Win32Screen::open();
  ASSERT_TRUE(screen);
  screen->set_colours(7, 0);
  screen->clear();
  for (int row = 0; row < Win32Screen::kRows; ++row) {
    screen->move_cursor(row, 0);
    screen->write("row " + std::to_string(row));
  }
  screen->move_cursor(5, 3);
  screen->set_colours(0, 3);
  screen->insert_line();
  EXPECT_EQ(row_text(*screen, 4), "row 4");
  EXPECT_EQ(row_text(*screen, 5), "");
  EXPECT_EQ(screen->read_cell(5, 79).attribute, 0x30);
  EXPECT_EQ(row_text(*screen, 6), "row 5");
  EXPECT_EQ(row_text(*screen, 24), "row 23");
  EXPECT_EQ(screen->cursor_row(), 5);
  EXPECT_EQ(screen->cursor_column(), 3);
  // On the bottom row only that row is blanked.
  screen->move_cursor(24, 0);
  screen->insert_line();
  EXPECT_EQ(row_text(*screen, 24), "");
  EXPECT_EQ(row_text(*screen, 23), "row 22");
}

// A program started on the screen writes its lines there, at the cursor and
// in the screen's colours; the console's own buffer comes back afterwards as
// it was.
TEST_F(Win32ScreenTest, ProgramsWriteOnTheScreenAndTheConsoleComesBack) {
  DWORD written = 0;
  ::WriteConsoleW(console_, L"before", 6, &written, nullptr);
  {
    std::unique_ptr<Win32Screen> screen = Win32Screen::open();
    ASSERT_TRUE(screen);
    screen->set_colours(10, 1);
    screen->clear();
    screen->move_cursor(7, 0);
    platform::Win32Programs programs;
    int status = -1;
    ASSERT_TRUE(programs.run(platform::command_interpreter(), "/c echo from the child", status).ok());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(row_text(*screen, 7), "from the child");
    EXPECT_EQ(screen->read_cell(7, 0).attribute, 0x1A);
    EXPECT_EQ(screen->cursor_row(), 8);
  }
  CHAR_INFO cells[6];
  SMALL_RECT region{0, 0, 5, 0};
  ASSERT_TRUE(::ReadConsoleOutputW(console_, cells, COORD{6, 1}, COORD{0, 0}, &region));
  std::wstring text;
  for (const CHAR_INFO& cell : cells) text.push_back(cell.Char.UnicodeChar);
  EXPECT_EQ(text, L"before");
}

}  // namespace
