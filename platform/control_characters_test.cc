#include "platform/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControlCharacters, LengthOfTheControlCharacterAtAPosition) {
  struct Case {
    bool utf8;
    std::string text;
    size_t at;
    size_t length;
  };
  const Case cases[] = {
      {true, "\x1b[", 0, 1},           // C0
      {false, "\t", 0, 1},
      {true, std::string(1, '\0'), 0, 1},
      {true, "\x7f", 0, 1},            // DEL
      {true, " ~", 0, 0},
      {true, " ~", 1, 0},
      {true, "a\xc2\x80", 1, 2},       // U+0080, the first C1 control
      {true, "\xc2\x9b" "2J", 0, 2},   // U+009B, CSI
      {true, "\xc2\x9f", 0, 2},        // U+009F, the last
      {true, "\xc2\xa0", 0, 0},        // U+00A0, no-break space
      {true, "\xc3\xa9", 0, 0},        // U+00E9
      {true, "\xc2", 0, 0},            // cut off: no character at all
      {true, "\x9b", 0, 1},            // a lone C1 byte starts no character
      {true, "\xe2\x80\x99", 0, 0},    // U+2019: its 0x80 continues it
      {false, "\x80", 0, 1},           // bytes: 0x80 to 0x9F are C1 controls
      {false, "\x9b" "2J", 0, 1},
      {false, "\x9f", 0, 1},
      {false, "\xa0\xe9\xff", 0, 0},   // the locale's own characters
      {false, "\xa0\xe9\xff", 1, 0},
      {false, "\xc2\x85", 0, 0},       // two characters, the second a control
      {false, "\xc2\x85", 1, 1},
      {true, "\xdb\xdf\xdc", 0, 0},    // code page 437 blocks of the title bar
      {false, "\xdb\xdf\xdc", 1, 0},
      {true, "\xdc", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controls::control_length(c.text, c.at, c.utf8), c.length)
        << testing::PrintToString(c.text) << " at " << c.at << (c.utf8 ? " in UTF-8" : "");
  }
}

}  // namespace
