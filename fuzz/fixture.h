// What the fuzz targets share: the fixed group file that making and applying
// run against, and the check that turns a broken invariant into a finding.
// The runs of the tool go through test_support::run_tool over a
// test_support::MemoryFileSystem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testdata/sample_data.h"

namespace fuzzing {

inline constexpr int16_t kTileFileNum = 12;
inline constexpr char kArtName[] = "TILES012.ART";
inline constexpr char kPatchName[] = "tiles012.dff";
// Spelled as a game copied from CD spells it; the tool asks for "duke3d.grp".
inline constexpr char kGroupName[] = "DUKE3D.GRP";

// The group file's copy of TILES012.ART: a few small generated tiles, among
// them an empty one and one of a single pixel, then one with a negative side
// (no pixels) and one with two negative sides (a positive pixel count).
const sample::Art& fixture_art();
// A group file holding fixture_art() as its third entry, between others.
const sample::Bytes& fixture_group();

// Aborts with `what` when `ok` is false; libFuzzer reports the abort with the
// input that caused it.
void require(bool ok, const char* what);

bool starts_with(const std::string& text, const std::string& prefix);

// A valid ART file: version 1, a slot count in range, and pixel blocks that
// the tables' pixel counts add up to exactly, with nothing after them.
bool is_valid_art(const sample::Bytes& bytes);

}  // namespace fuzzing
