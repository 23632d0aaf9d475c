/*
 * Runs tables of inputs and expected results through decimal, hexadecimal, join_path and
 * list_entries, and checks letter case over all 256 byte values. The rows are checked with
 * EXPECT_EQ and print their input on failure, so one wrong row doesn't hide those after it.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(Decimal, SignsWidthsAndTheExtremes) {
  struct Case {
    int64_t value;
    int width;
    const char* text;
  };
  // The lowest int64_t has 19 digits, so width 20 adds one zero after the sign. Width 30 is more
  // than the digit buffer in decimal() holds, which shows that the fill doesn't pass through it.
  const Case cases[] = {
      {0, 0, "0"},
      {0, 3, "000"},
      {7, 3, "007"},
      {999, 3, "999"},
      {123456, 3, "123456"},  // a width is a least, never a cut
      {-1, 0, "-1"},
      {-42, 4, "-0042"},      // zeros go after the sign
      {-42, 1, "-42"},
      {std::numeric_limits<int64_t>::max(), 0, "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
      {std::numeric_limits<int64_t>::min(), 20, "-09223372036854775808"},
      {5, 30, "000000000000000000000000000005"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::decimal(c.value, c.width), c.text) << c.value << " width " << c.width;
  }
}

TEST(Hexadecimal, UpperCaseDigitsZeroFilled) {
  struct Case {
    uint32_t value;
    int width;
    const char* text;
  };
  // 0x1A has two digits, more than its width of 1, so nothing is filled or cut; 0xFFFFFFFF fills
  // width 8 exactly.
  const Case cases[] = {
      {0, 0, "0"},        {0xF, 0, "F"},           {0xFF, 4, "00FF"},        {0x1A, 1, "1A"},
      {0xDEADBEEF, 0, "DEADBEEF"}, {0xFFFFFFFF, 8, "FFFFFFFF"}, {0xABC, 16, "0000000000000ABC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::hexadecimal(c.value, c.width), c.text) << c.value << " width " << c.width;
  }
}

TEST(JoinPath, OneSeparatorBetween) {
  struct Case {
    const char* dir;
    const char* name;
    char separator;
    const char* path;
  };
  const Case cases[] = {
      {"", "TILEFIX.EXE", '/', "TILEFIX.EXE"},
      {"games", "TILEFIX.EXE", '/', "games/TILEFIX.EXE"},
      {"games/", "TILEFIX.EXE", '/', "games/TILEFIX.EXE"},
      {"/", "bin", '/', "/bin"},
      {".", "x", '/', "./x"},
      {"C:\\GAMES", "X.EXE", '\\', "C:\\GAMES\\X.EXE"},
      {"C:\\", "X.EXE", '\\', "C:\\X.EXE"},
      {"a/", "b", '\\', "a/\\b"},  // only the host's separator counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::join_path(c.dir, c.name, c.separator), c.path) << c.dir << " + " << c.name;
  }
}

TEST(ListEntries, SplitsAndDropsEmptyEntries) {
  struct Case {
    const char* value;
    char separator;
    // Views of string literals, which last as long as the program, so the table needs no copies.
    std::vector<std::string_view> entries;
  };
  const Case cases[] = {
      {"", ':', {}},
      {":", ':', {}},
      {"/bin", ':', {"/bin"}},
      {"/usr/bin:/bin", ':', {"/usr/bin", "/bin"}},
      {"::/usr/bin::/bin:", ':', {"/usr/bin", "/bin"}},
      {"C:\\DOS;C:\\GAMES", ';', {"C:\\DOS", "C:\\GAMES"}},
      {"C:\\DOS;", ';', {"C:\\DOS"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::list_entries(c.value, c.separator), c.entries) << '"' << c.value << '"';
  }
}

TEST(AsciiCase, OnlyTheTwentySixLettersChange) {
  // Counted in an int, since a char can't reach 256. Values from 128 up may be negative as char,
  // but fall outside both letter ranges either way.
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(platform::ascii_lower(c), upper ? static_cast<char>(c + 32) : c) << i;
    EXPECT_EQ(platform::ascii_upper(c), lower ? static_cast<char>(c - 32) : c) << i;
  }
  // @, [, ` and { are the neighbours of A, Z, a and z, so a range one too wide would change them.
  EXPECT_EQ(platform::to_lower("TILES012.ART\xc4@[`{"), "tiles012.art\xc4@[`{");
}

}  // namespace
