// A generated game directory and an add-on kit whose patch the real TILEFIX
// made from a modified TILES012.ART, with what TILEFIX 12 /apply makes of
// them, for the tests that run the built installer.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "tests/installer/terminal_driver.h"
#include "testing/temp_dir.h"

namespace e2e {

// The stamp of the game's own GAME.CON, which its backup must keep.
inline constexpr time_t kOldStamp = 981173106;  // 2001-02-03 04:05:06 UTC

void write_file(const std::string& path, const std::string& text);
void set_stamp(const std::string& path, time_t seconds);
timespec stamp_of(const std::string& path);
bool same_stamp(const std::string& a, const std::string& b);
// The lines of `text`, blanks at their ends taken off.
std::vector<std::string> lines_of(const std::string& text);
// Every entry of directory `dir` by name, with its kind, bits, stamp and
// content: two are equal when nothing in it was changed.
std::map<std::string, std::string> state_of(const std::string& dir);
// The line that follows a failure's own when its changes were taken back.
inline constexpr char kPutBack[] = "   The game directory was put back as it was.";
// The index of the first line from `from` on that starts with `start`.
size_t find_line(const std::vector<std::string>& lines, const std::string& start, size_t from = 0);

// root/kit holds tiles012.dff, TILEFIX.EXE (the real tool), GAME.CON,
// CTF1.MAP and CTF.TXT; root/game holds DUKE3D.GRP and its own GAME.CON of
// stamp kOldStamp; root/oracle/TILES012.ART is what the installation must
// rebuild.
class KitFixture : public testing::Test {
 protected:
  void SetUp() override;

  // command.com along PATH, as the installer looks for it.
  std::string search_path() const;
  // The add-on installed in the game directory, and the kit untouched.
  void expect_installed() const;
  // The tool's lines stand between the installer's lines, in order.
  void expect_tool_lines_between(const std::vector<std::string>& shown) const;

  test_support::TempDir temp;
  std::string root = temp.path();
  std::string kit, game;
  std::vector<std::string> tool_lines;
};

}  // namespace e2e
