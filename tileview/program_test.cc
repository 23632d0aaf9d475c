// The built tileview program, run as a user runs it: what it prints on which
// stream, its exit status, and the files it leaves.
#include <gtest/gtest.h>

#include <string>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "tileview/decoded_png.h"

namespace tileview_test {
namespace {

using test_support::Ended;
using test_support::TempDir;

// Runs the built binary with the temporary directory as its working directory, so bare names in
// `args` mean files there.
Ended tileview(const TempDir& dir, const std::vector<std::string>& args) {
  return test_support::run(TILEVIEW_PATH, args, {.cwd = dir.path()});
}

TEST(Program, ListsAndDrawsThePatchOfASampleGame) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 20;
  // Two of the 20 slots change, which gives the "2 changed, 18 the same" and the "2 cells"
  // expected below.
  recipe.changes = {{sample::Change::kSizes, 2, 5}};
  const test_support::SampleGame game = test_support::make_game(recipe);
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", game.group);
  sample::write_file(dir / "tiles012.dff", game.patch);
  Ended listed = tileview(dir, {"list", "tiles012.dff"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the output free.
  EXPECT_EQ(listed.out.rfind("tiles012.dff against DUKE3D.GRP: TILES012.ART, tiles 0 to 19 (20 slots): 2 changed, "
                             "18 the same\n",
                             0),
            0u)
      << listed.out;
  Ended drawn = tileview(dir, {"png", "tiles012.dff", "-o", "changes.png"});
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.err, "");
  EXPECT_EQ(drawn.out.rfind("changes.png: 2 cells, ", 0), 0u) << drawn.out;
  DecodedPng png;
  std::string error;
  EXPECT_TRUE(decode_png(dir / "changes.png", png, error)) << error;
}

TEST(Program, AProblemIsOneLineOnTheErrorStream) {
  TempDir dir;
  sample::Bytes art = sample::encode_art(test_support::small_art());
  // One byte less cuts into the last tile's pixels, so the error has to name tile 3.
  art.resize(art.size() - 1);
  sample::write_file(dir / "TILES000.ART", art);
  Ended r = tileview(dir, {"png", "TILES000.ART", "-o", "sheet.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tileview: TILES000.ART: truncated inside the pixels of tile 3 (slot 3)\n");
  // Only the input is left: neither the sheet nor a temporary file may remain after a failure.
  EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{"TILES000.ART"});
  // The art file is still truncated, but the missing -o is found while parsing, before any file is
  // read, hence status 2 and not 1.
  Ended usage = tileview(dir, {"png", "TILES000.ART"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err, "tileview: png needs -o OUT.png (tileview --help shows the usage)\n");
}

}  // namespace
}  // namespace tileview_test
