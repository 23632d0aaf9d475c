/*
 * Builds a fresh kit and game directory for a test and checks what an installation leaves in them.
 * SetUp runs the real TILEFIX twice: in work it makes the patch that goes into the kit, and in
 * oracle it applies that patch, giving the expected TILES012.ART and the expected output lines.
 * The expect_ methods compare the installer's results with those, so they rely on a SetUp that ran
 * to its end. The free functions read, stamp and snapshot files for both the fixture and the
 * tests.
 */
#include "tests/installer/kit_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testdata/sample_data.h"

namespace e2e {

namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void set_stamp(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec stamp_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

// Nanoseconds count too, so a copy that kept only whole seconds is told apart from its source.
bool same_stamp(const std::string& a, const std::string& b) {
  timespec x = stamp_of(a), y = stamp_of(b);
  return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // On a line of spaces alone the search gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased. For "ab  " it gives 1, and the erase starts at 2.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

size_t find_line(const std::vector<std::string>& lines, const std::string& start, size_t from) {
  for (size_t i = from; i < lines.size(); ++i) {
    // Searching backwards from position 0 can match only there, so this tests for a prefix; an
    // empty start matches whichever line comes first.
    if (lines[i].rfind(start, 0) == 0) return i;
  }
  return std::string::npos;
}

void KitFixture::SetUp() {
  kit = root + "/kit";
  game = root + "/game";
  for (const std::string& dir : {kit, game, root + "/work", root + "/oracle", root + "/view"}) {
    fs::create_directories(dir);
  }
  sample::Art art = sample::generate_art(41);
  sample::Art changed = sample::modify(art, sample::Change::kPixels, 6, 5);
  // Applied on top of the pixel change, so the one patch has to carry both kinds, while the group
  // keeps the unchanged art.
  changed = sample::modify(changed, sample::Change::kSizes, 3, 6);
  sample::Bytes group = sample::typical_group("TILES012.ART", sample::encode_art(art), 41);
  for (const std::string& dir : {game, root + "/work", root + "/oracle"}) {
    sample::write_file(dir + "/DUKE3D.GRP", group);
  }
  sample::write_file(root + "/work/TILES012.ART", sample::encode_art(changed));
  test_support::Ended made = run({TILEFIX_PATH, "12", "/make"}, root + "/work");
  ASSERT_TRUE(fs::exists(root + "/work/tiles012.dff")) << made.out;

  fs::copy_file(root + "/work/tiles012.dff", kit + "/tiles012.dff");
  fs::copy_file(TILEFIX_PATH, kit + "/TILEFIX.EXE");
  write_file(kit + "/GAME.CON", "// the add-on's game code\n");
  write_file(kit + "/CTF1.MAP", "a level");
  write_file(kit + "/CTF.TXT", "read me");
  write_file(game + "/GAME.CON", "// the game's own code\n");
  // A known old time lets expect_installed see that the backup GAME.000 kept the stamp of the
  // game's own file.
  set_stamp(game + "/GAME.CON", kOldStamp);

  fs::copy_file(root + "/work/tiles012.dff", root + "/oracle/tiles012.dff");
  test_support::Ended applied = run({TILEFIX_PATH, "12", "/apply"}, root + "/oracle");
  ASSERT_TRUE(fs::exists(root + "/oracle/TILES012.ART")) << applied.out;
  tool_lines = lines_of(applied.out);
  ASSERT_FALSE(tool_lines.empty());
}

std::string KitFixture::search_path() const {
  const char* path = std::getenv("PATH");
  return fs::path(COMMAND_COM_PATH).parent_path().string() + ":" + (path ? path : "");
}

std::map<std::string, std::string> state_of(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    const std::string path = e.path().string();
    // lstat describes a symbolic link itself, not its target. An entry looks like "33188 100.0
    // text" for a regular file of mode 0644, so a change of type, permissions, time or content
    // shows up.
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string& entry = state[e.path().filename().string()];
    entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISREG(st.st_mode)) entry += read_text(path);
  }
  return state;
}

void KitFixture::expect_installed() const {
  // The journal of the installation stays, complete.
  const std::string journal = read_text(game + "/INSTJRNL.000");
  EXPECT_EQ(journal.rfind("INSTALL-JOURNAL 1\n", 0), 0u) << journal;
  EXPECT_TRUE(journal.ends_with("\nEND\n")) << journal;
  EXPECT_EQ(read_text(game + "/TILES012.ART"), read_text(root + "/oracle/TILES012.ART"))
      << "TILES012.ART is not what TILEFIX 12 /apply makes";
  EXPECT_EQ(read_text(game + "/GAME.000"), "// the game's own code\n");
  EXPECT_EQ(stamp_of(game + "/GAME.000").tv_sec, kOldStamp);
  for (const char* name : {"GAME.CON", "CTF1.MAP", "CTF.TXT", "tiles012.dff", "TILEFIX.EXE"}) {
    EXPECT_EQ(read_text(game + "/" + name), read_text(kit + "/" + name)) << name;
    EXPECT_TRUE(same_stamp(game + "/" + name, kit + "/" + name)) << name;
  }
  // The art must be rebuilt in the game directory, never in the kit.
  EXPECT_FALSE(fs::exists(kit + "/TILES012.ART"));
}

void KitFixture::expect_tool_lines_between(const std::vector<std::string>& shown) const {
  size_t at = find_line(shown, "   Copying files to \"");
  ASSERT_NE(at, std::string::npos);
  at = find_line(shown, "  \"" + game + "/GAME.CON\" already exists.", at);
  ASSERT_NE(at, std::string::npos);
  for (const std::string& line : tool_lines) {
    // Starting one past the last match keeps the tool's order and makes a repeated line be found
    // twice; other lines may stand between.
    at = find_line(shown, line, at + 1);
    ASSERT_NE(at, std::string::npos) << "missing tool line: " << line;
  }
  EXPECT_EQ(shown[at + 1], "");
  EXPECT_EQ(shown[at + 2], "// ************************************************************* //");
  EXPECT_EQ(shown[at + 4], "// INSTALL COMPLETE                                              //");
}

}  // namespace e2e
