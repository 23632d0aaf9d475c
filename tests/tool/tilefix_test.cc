// The built TILEFIX program, run as a user runs it: in a game directory of
// generated files, judged only by what it prints, its exit status and the
// files it leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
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

const char kBanner[] = "TILEFIX v1.00\n";
const char kUsage[] =
    "\n"
    "Usage: TILEFIX tile_file_num [/make | /apply]\n"
    "\n"
    "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art\n"
    "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art\n";

Ended tilefix(const TempDir& dir, const std::vector<std::string>& args, long file_size_limit = -1) {
  return test_support::run(TILEFIX_PATH, args, {.cwd = dir.path(), .file_size_limit = file_size_limit});
}

std::string lines(const std::vector<std::string>& ls) {
  std::string text;
  for (const std::string& l : ls) text += l + "\n";
  return text;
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

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool same_slot(const sample::Tile& a, const sample::Tile& b) {
  return a.width == b.width && a.height == b.height && a.attribute == b.attribute && a.pixels == b.pixels;
}

int changed_slots(const Art& copy, const Art& modified) {
  int n = 0;
  for (size_t i = 0; i < copy.tiles.size(); ++i) n += !same_slot(copy.tiles[i], modified.tiles[i]);
  return n;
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

// --- what the program prints and its exit status --------------------------

struct CatalogueCase {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  std::string out;
  int status;
};

TEST(TilefixProgram, PrintsCatalogueLinesOnStdoutWithItsStatus) {
  const auto none = [](const TempDir&) {};
  const auto identical = [](const TempDir& d) {
    const SampleGame g = write_game(d, 11, small_tiles());
    sample::write_file(d / "TILES012.ART", sample::encode_art(g.copy));
  };
  const auto other_last_tile = [](const TempDir& d) {
    SampleGame g = write_game(d, 12, small_tiles());
    g.modified.last_tile += 1;
    sample::write_file(d / "TILES012.ART", sample::encode_art(g.modified));
  };
  const auto bad_token_at_slot_3 = [](const TempDir& d) {
    const SampleGame g = write_game(d, 13, small_tiles());
    Bytes patch = sample::expected_patch(g.copy, g.copy, 12);
    patch[26 + 3] = 7;
    sample::write_file(d / "tiles012.dff", patch);
  };
  const std::string searching = "Searching group file...";
  const CatalogueCase cases[] = {
      {"no arguments", none, {}, kBanner + std::string(kUsage), 1},
      {"help asked for", none, {"/?", "/make"}, kBanner + std::string(kUsage), 0},
      {"invalid switch", none, {"12", "/X"}, kBanner + lines({"Invalid switch - '/x'", "(TILEFIX /? for help)"}), 1},
      {"no group file", none, {"12", "/make"}, kBanner + lines({"Error: couldn't find DUKE3D.GRP."}), 1},
      {"not in group", identical, {"1000", "/a"},
       kBanner + lines({searching, "Error: TILES1000.ART not found in group file."}), 1},
      {"identical", identical, {"12", "-m"},
       kBanner + lines({searching, "Comparing TILES012.ART...", "Complete. The files were identical."}), 0},
      {"too different", other_last_tile, {"012", "/MAKE"},
       kBanner + lines({searching, "Comparing TILES012.ART...", "Unable to make diff: files are too different."}), 1},
      {"invalid token", bad_token_at_slot_3, {"12", "/apply"},
       kBanner + lines({searching, "Creating patched TILES012.ART...",
                        "Warning! Invalid token encountered in diff file", "Complete."}),
       2},
  };
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    const Ended r = tilefix(dir, c.args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
  }
}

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

// --- make, then apply --------------------------------------------------------

struct RoundTrip {
  const char* name;
  uint32_t seed;
  sample::ArtOptions options;
  std::string grp_file;         // as it stands in the directory
  std::string entry_name;       // as it stands in the group file's directory
  std::string art_file;         // the modified file as it stands in the directory
  std::string old_patch_file;   // a stale patch already there, or ""
  bool keep_art_for_apply;      // apply over the existing file instead of into a fresh name
  std::vector<std::string> make_args, apply_args;
};

sample::ArtOptions big_tiles() {
  sample::ArtOptions o;
  o.slots = 40;
  o.max_side = 700;  // many blocks far larger than any copy buffer
  o.empty_fraction = 0.1;
  return o;
}

TEST(TilefixProgram, MakeThenApplyRebuildsTheModifiedFile) {
  const RoundTrip cases[] = {
      {"upper case, as on the CD", 21, small_tiles(), "DUKE3D.GRP", "TILES012.ART", "TILES012.ART", "", false,
       {"12", "/make"}, {"12", "/apply"}},
      {"lower case, as in ports", 22, sample::ArtOptions{}, "duke3d.grp", "tiles012.art", "tiles012.art",
       "TILES012.DFF", true, {"12", "/MAKE"}, {"12", "/APPLY"}},
      {"big tiles", 23, big_tiles(), "Duke3D.grp", "TILES012.ART", "TILES012.ART", "", false, {"65548", "xm"},
       {"12", "-a"}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const SampleGame g = write_game(dir, c.seed, c.options, c.grp_file, c.entry_name);
    const Bytes modified_bytes = sample::encode_art(g.modified);
    sample::write_file(dir / c.art_file, modified_bytes);
    const std::string patch_file = c.old_patch_file.empty() ? "tiles012.dff" : c.old_patch_file;
    if (!c.old_patch_file.empty()) sample::write_file(dir / c.old_patch_file, Bytes(100, 'x'));
    const int changed = changed_slots(g.copy, g.modified);
    ASSERT_GT(changed, 0);

    const Ended made = tilefix(dir, c.make_args);
    EXPECT_EQ(made.out, kBanner + lines({"Searching group file...", "Comparing TILES012.ART...",
                                         "Complete. There were " + std::to_string(changed) + " changed slots, and " +
                                             std::to_string(g.copy.tiles.size() - changed) + " slots the same."}));
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(list_dir(dir.path()), sorted({c.grp_file, c.art_file, patch_file}));
    EXPECT_EQ(sample::read_file(dir / patch_file), sample::expected_patch(g.copy, g.modified, 12));

    std::string target = c.art_file;
    if (c.keep_art_for_apply) {
      sample::write_file(dir / c.art_file, Bytes(10, 'o'));  // replaced in place, under its own name
    } else {
      ASSERT_EQ(unlink((dir / c.art_file).c_str()), 0);
      target = "TILES012.ART";
    }
    const Ended applied = tilefix(dir, c.apply_args);
    EXPECT_EQ(applied.out, kBanner + lines({"Searching group file...", "Creating patched TILES012.ART...", "Complete."}));
    EXPECT_EQ(applied.err, "");
    EXPECT_EQ(applied.status, 0);
    EXPECT_EQ(list_dir(dir.path()), sorted({c.grp_file, target, patch_file}));
    const Bytes rebuilt = sample::read_file(dir / target);
    EXPECT_TRUE(rebuilt == sample::encode_art(sample::expected_rebuild(g.copy, g.modified)))
        << "rebuilt " << rebuilt.size() << " bytes, modified file " << modified_bytes.size();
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
