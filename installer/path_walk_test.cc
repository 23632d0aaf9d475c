/*
 * Checks the PATH walk on tables of PATH values, once with the DOS separators and once with the
 * host's; no file is looked up, so the expected lists show splitting, skipping and joining alone.
 */
#include "installer/path_walk.h"

#include <gtest/gtest.h>

namespace {

using namespace installer;

using Candidates = std::vector<std::string>;

TEST(PathCandidates, DosExamples) {
  struct Case {
    const char* path;
    Candidates expected;
  };
  // Blanks and %X% pass through untouched, and "D:" gains a separator like any other entry:
  // D:\command.com, not D:command.com.
  const Case cases[] = {
      {"", {}},
      {"C:\\DOS;C:\\UTIL", {"C:\\DOS\\command.com", "C:\\UTIL\\command.com"}},
      {";C:\\UTIL;;C:\\DOS\\", {"C:\\UTIL\\command.com", "C:\\DOS\\command.com"}},
      {"C:\\UTIL;", {"C:\\UTIL\\command.com"}},
      {"\\;C;D:", {"C\\command.com", "D:\\command.com"}},
      {" C:\\My Tools ;%X%", {" C:\\My Tools \\command.com", "%X%\\command.com"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_candidates(c.path, ';', '\\', "command.com"), c.expected) << c.path;
  }
}

TEST(PathCandidates, HostExamples) {
  struct Case {
    const char* path;
    Candidates expected;
  };
  // "//" is two characters long, so it is no lone separator; it already ends with one, so none is
  // added.
  const Case cases[] = {
      {"/usr/bin::/opt/bin/", {"/usr/bin/command.com", "/opt/bin/command.com"}},
      {":/bin:", {"/bin/command.com"}},
      {"bin", {"bin/command.com"}},
      {"/", {}},  // a lone separator is skipped, as on DOS
      {"//", {"//command.com"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_candidates(c.path, ':', '/', "command.com"), c.expected) << c.path;
  }
}

}  // namespace
