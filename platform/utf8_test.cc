#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, LengthOfTheWholeCharacterAtAPosition) {
  struct Case {
    std::string text;
    size_t at;
    size_t length;
  };
  const Case cases[] = {
      {"a\xc3\xa9", 1, 2},            // U+00E9
      {"\xe2\x82\xac!", 0, 3},        // U+20AC
      {"\xf0\x9f\x98\x80", 0, 4},     // U+1F600
      {"\xe2\x82\xac", 1, 0},         // a continuation byte starts nothing
      {"a", 0, 0},                    // ASCII is no multi-byte character
      {"\xc3", 0, 0},                 // cut off at the end of the text
      {"\xe2\x82", 0, 0},
      {"\xc3x", 0, 0},                // a lead byte without its continuation
      {"\xc0\x80", 0, 0},             // overlong leads are no characters
      {"\xc1\xbf", 0, 0},
      {"\xf5\x80\x80\x80", 0, 0},     // beyond U+10FFFF
      {"\xdb", 0, 0},                 // code page 437's full block
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::char_length(c.text, c.at), c.length) << testing::PrintToString(c.text);
  }
}

TEST(Utf8, StartOfTheLastCharacter) {
  EXPECT_EQ(utf8::last_char_start("abc"), 2u);
  EXPECT_EQ(utf8::last_char_start("ab\xc3\xa9"), 2u);
  EXPECT_EQ(utf8::last_char_start("\xe2\x82\xac"), 0u);
  EXPECT_EQ(utf8::last_char_start("\x82\xac"), 0u);  // only continuation bytes: all of it
}

}  // namespace
