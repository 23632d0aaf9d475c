#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatches, DosRulesIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.ART", "tiles012.art", true},
      {"*.ART", "TILES012.ART", true},
      {"*.ART", "tiles012.arc", false},
      {"*.ART", "tiles012.arts", false},
      {"*.ART", "ART", false},            // no extension at all
      {"*.ART", "old.tiles.art", true},   // the extension follows the last dot
      {"*.ART", ".hidden.art", true},
      {"TILEFIX.EXE", "tilefix.exe", true},
      {"TILEFIX.EXE", "TILEFIX.EX", false},
      {"TILEFIX.EXE", "xTILEFIX.EXE", false},
      {"TILEFIX.EXE", "TILEFIX.EXE.bak", false},
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*", "README", true},
      {"*", "readme.txt", false},         // "*" alone asks for no extension
      {"README.", "readme", true},
      {"TILE?.ART", "TILE.ART", true},    // "?" may match nothing at the end of its part
      {"TILE?.ART", "TILES.ART", true},
      {"TILE?.ART", "TILES1.ART", false},
      {"T?LE.ART", "TLE.ART", false},     // but one character inside it
      {"*.A?", "x.a", true},
      {"*.A?T", "x.at", false},
      {"A*Z.ART", "ABC.ART", true},       // what follows "*" in its part is ignored
      {"*.*", ".", false},
      {"*.*", "..", false},
      {"*", ".", false},
      {"?", "..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::wildcard_matches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
