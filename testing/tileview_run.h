// Runs of tileview's core in the test's own process, in a scratch directory
// through the host's file system, and the files they are given.
#pragma once

#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/temp_dir.h"

namespace tileview_test {

struct Ran {
  int status = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

Ran run_in(const test_support::TempDir& dir, const std::vector<std::string>& args);

// PALETTE.DAT as a group file holds it: 768 bytes of 6-bit values, then
// two more, as the game's file has.  Value i has red i % 64, green
// (7 * i) % 64 and blue 63 - i % 64; value 0 has red 200, above the 6 bits,
// which counts as 63.
sample::Bytes palette_dat();

// A group file of `art` as TILES012.ART, after PALETTE.DAT when `with_palette`.
sample::Bytes group_with(const sample::Art& art, bool with_palette);

}  // namespace tileview_test
