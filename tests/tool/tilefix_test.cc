// The built TILEFIX program, run as a user runs it: in a game directory of
// generated files, judged only by what it prints, its exit status and the
// files it leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "tests/tool/case_table.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"

namespace {

using test_support::Ended;
using test_support::Files;
using test_support::SampleGame;
using test_support::list_dir;
using test_support::TempDir;
using sample::Art;
using sample::Bytes;

Ended tilefix(const TempDir& dir, const std::vector<std::string>& args, long file_size_limit = -1) {
  return test_support::run(TILEFIX_PATH, args, {.cwd = dir.path(), .file_size_limit = file_size_limit});
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A failed run: the last line is its one error line, naming `file`; nothing
// went to the error stream.
void expect_one_error_naming(const Ended& r, const std::string& file) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const auto ls = split_lines(r.out);
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls.back().rfind("Error: ", 0), 0u) << r.out;
  EXPECT_NE(lower(ls.back()).find(lower(file)), std::string::npos) << r.out;
  EXPECT_EQ(std::count_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }), 1)
      << r.out;
}

bool same_slot(const sample::Tile& a, const sample::Tile& b) {
  return a.width == b.width && a.height == b.height && a.attribute == b.attribute && a.pixels == b.pixels;
}

// Every kind of change real versions of a file show, a few slots each.
std::vector<test_support::Modification> every_kind_of_change(uint32_t seed) {
  using sample::Change;
  std::vector<test_support::Modification> changes;
  uint32_t k = 0;
  for (Change c : {Change::kPixels, Change::kLastPixel, Change::kSizes, Change::kAttribute, Change::kEmptied,
                   Change::kFilled})
    changes.push_back({c, 2, seed + k++});
  return changes;
}

// Writes a group file holding the copy of TILES012.ART under `entry_name`.
SampleGame write_game(const TempDir& dir, uint32_t seed, const sample::ArtOptions& options,
                      const std::string& grp_file = "DUKE3D.GRP", const std::string& entry_name = "TILES012.ART",
                      std::vector<test_support::Modification> changes = {}) {
  test_support::GameRecipe recipe;
  recipe.seed = seed;
  recipe.options = options;
  recipe.changes = changes.empty() ? every_kind_of_change(seed * 31) : std::move(changes);
  recipe.group_seed = seed;
  recipe.entry_name = entry_name;
  SampleGame g = test_support::make_game(recipe);
  sample::write_file(dir / grp_file, g.group);
  return g;
}

sample::ArtOptions small_tiles() {
  sample::ArtOptions o;
  o.first_tile = 3072;
  return o;
}

// --- the cases every host's build passes alike (case_table.h) -----------------

class SharedCase : public ::testing::TestWithParam<size_t> {};

TEST_P(SharedCase, PrintsItsLinesWithItsStatusAndLeavesItsFiles) {
  const tool_cases::Case& c = tool_cases::all_cases()[GetParam()];
  SCOPED_TRACE(c.what);
  TempDir dir;
  test_support::write_files(dir.path(), c.inputs);
  const Ended r = tilefix(dir, c.args);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, c.status);
  const Files after = test_support::snapshot(dir.path());
  for (const auto& [name, bytes] : c.files) {
    auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " is missing";
    } else if (found->second != bytes) {
      ADD_FAILURE() << name << " has " << found->second.size() << " bytes, not the " << bytes.size() << " expected";
    }
  }
  for (const auto& entry : after) EXPECT_TRUE(c.files.count(entry.first)) << entry.first << " was left behind";
}

std::vector<size_t> posix_cases() {
  std::vector<size_t> indexes;
  for (size_t i = 0; i < tool_cases::all_cases().size(); ++i) {
    if (tool_cases::runs_on_posix(tool_cases::all_cases()[i])) indexes.push_back(i);
  }
  return indexes;
}

INSTANTIATE_TEST_SUITE_P(TilefixProgram, SharedCase, ::testing::ValuesIn(posix_cases()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return tool_cases::all_cases()[info.param].name;
                         });

TEST(TilefixProgram, InvalidTokenStillLeavesAValidArtFile) {
  TempDir dir;
  const SampleGame g = write_game(dir, 14, small_tiles());
  Bytes patch = sample::expected_patch(g.copy, g.copy, 12);
  patch.resize(26 + 5);  // the patch ends where slot 5's token is due
  sample::write_file(dir / "tiles012.dff", patch);
  const Ended r = tilefix(dir, {"12", "/apply"});
  EXPECT_EQ(r.status, 2);
  const Art rebuilt = sample::decode_art(sample::read_file(dir / "TILES012.ART"));
  ASSERT_EQ(rebuilt.tiles.size(), g.copy.tiles.size());
  EXPECT_TRUE(rebuilt.trailing.empty());
  for (size_t i = 0; i < rebuilt.tiles.size(); ++i) {
    SCOPED_TRACE(i);
    const sample::Tile& t = rebuilt.tiles[i];
    EXPECT_EQ(t.attribute, g.copy.tiles[i].attribute);
    if (i < 5) {
      EXPECT_TRUE(same_slot(t, g.copy.tiles[i]));
    } else {
      EXPECT_EQ(t.width, 0);
      EXPECT_EQ(t.height, 0);
    }
  }
}

// --- outputs that cannot be written ---------------------------------------

struct FailingOutput {
  const char* name;
  std::vector<std::string> args;
  std::string output;  // the file the run wants to write, there beforehand
};

const FailingOutput kFailingOutputs[] = {
    {"make", {"12", "/make"}, "tiles012.dff"},
    {"apply", {"12", "/apply"}, "TILES012.ART"},
};

// A game whose patch and rebuilt file are both far larger than `limit`.
void write_failing_game(const TempDir& dir, const std::string& existing_output) {
  sample::ArtOptions o;
  o.max_side = 200;
  const SampleGame g = write_game(dir, 31, o, "DUKE3D.GRP", "TILES012.ART", {{sample::Change::kSizes, 60, 5}});
  if (existing_output == "tiles012.dff") {
    sample::write_file(dir / "TILES012.ART", g.modified_art);
    sample::write_file(dir / "tiles012.dff", Bytes(300, 'p'));  // an older patch
  } else {
    sample::write_file(dir / "tiles012.dff", g.patch);
    sample::write_file(dir / "TILES012.ART", Bytes(300, 'a'));  // an older rebuild
  }
}

// The limit set as a user sets it, with `ulimit -f` in a shell, leaves
// SIGXFSZ at its default action, which would end the program on the spot.
Ended tilefix_under_ulimit(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> sh_args = {"-c", "ulimit -f 128 && exec \"$0\" \"$@\"", TILEFIX_PATH};
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  return test_support::run("/bin/sh", sh_args, {.cwd = dir.path()});
}

TEST(TilefixProgram, FullDiskLeavesExistingFilesIntact) {
  for (const FailingOutput& c : kFailingOutputs) {
    for (bool from_shell : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (from_shell ? ", ulimit -f in a shell" : ""));
      TempDir dir;
      write_failing_game(dir, c.output);
      const Files before = test_support::snapshot(dir.path());
      const Ended r = from_shell ? tilefix_under_ulimit(dir, c.args) : tilefix(dir, c.args, 64 * 1024);
      EXPECT_EQ(r.signal, 0);
      expect_one_error_naming(r, c.output);
      EXPECT_TRUE(test_support::snapshot(dir.path()) == before) << "files now: " << ::testing::PrintToString(list_dir(dir.path()));
    }
  }
}

TEST(TilefixProgram, ReadOnlyDirectoryLeavesExistingFilesIntact) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "running as root, which may write into a read-only directory; "
                    "FullDiskLeavesExistingFilesIntact covers the failing output";
  }
  for (const FailingOutput& c : kFailingOutputs) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_failing_game(dir, c.output);
    const Files before = test_support::snapshot(dir.path());
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const Ended r = tilefix(dir, c.args);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    expect_one_error_naming(r, c.output);
    EXPECT_TRUE(test_support::snapshot(dir.path()) == before);
  }
}

}  // namespace
