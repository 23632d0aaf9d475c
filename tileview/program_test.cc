// The built tileview program, run as a user runs it: what it prints on which
// stream, its exit status, and the files it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/decoded_png.h"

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

// --- ending signals -------------------------------------------------------------

// The names in `dir` that are temporaries of a sheet.png.
std::vector<std::string> temporaries_in(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : test_support::list_dir(dir.path())) {
    if (name.rfind(".sheet.png.tmp", 0) == 0) found.push_back(name);
  }
  return found;
}

// Starts the held tileview drawing a.art in `dir` and reads its error stream
// up to the word it says once the temporary exists.  False when the run
// ended before that.
bool start_until_temporary(const TempDir& dir, const std::vector<std::string>& program, test_support::Child& child) {
  child = test_support::start(program[0], std::vector<std::string>(program.begin() + 1, program.end()),
                              {.cwd = dir.path(), .input = std::string()});
  std::string seen;
  char buffer[64];
  while (seen.find("temporary\n") == std::string::npos) {
    const ssize_t got = ::read(child.err_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void write_art_and_old_sheet(const TempDir& dir) {
  sample::write_file(dir / "a.art", sample::encode_art(test_support::small_art()));
  sample::write_file(dir / "sheet.png", {'o', 'l', 'd'});
}

// A signal that ends the run while it holds the sheet's temporary removes
// it and ends the process by that signal; the older sheet stays.
TEST(Program, AnEndingSignalRemovesTheTemporary) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    write_art_and_old_sheet(dir);
    test_support::Child child;
    ASSERT_TRUE(start_until_temporary(dir, {TILEVIEW_SIGNAL_PROBE_PATH, "png", "a.art", "-o", "sheet.png"}, child));
    ASSERT_EQ(temporaries_in(dir).size(), 1u);
    ::kill(child.pid, signal_number);
    const Ended ended = test_support::wait_for(child);
    EXPECT_EQ(ended.signal, signal_number);
    EXPECT_EQ(test_support::list_dir(dir.path()), (std::vector<std::string>{"a.art", "sheet.png"}));
    EXPECT_EQ(sample::read_file(dir / "sheet.png"), (sample::Bytes{'o', 'l', 'd'}));
  }
}

// A signal ignored by whoever started tileview stays ignored: the run goes
// on to the end once it is let go.
TEST(Program, ASignalIgnoredAtTheStartStaysIgnored) {
  TempDir dir;
  write_art_and_old_sheet(dir);
  test_support::Child child;
  ASSERT_TRUE(start_until_temporary(
      dir, {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" png a.art -o sheet.png", TILEVIEW_SIGNAL_PROBE_PATH}, child));
  ::kill(child.pid, SIGHUP);
  const Ended ended = test_support::wait_for(child);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
  DecodedPng png;
  std::string error;
  EXPECT_TRUE(decode_png(dir / "sheet.png", png, error)) << error;
}

}  // namespace
}  // namespace tileview_test
