// Sample game files for the tests of the tool: a group file holding a
// generated copy of TILESnnn.ART, a modified version of that file, and the
// patch and rebuild that a correct tool makes of them, all worked out
// without the tool's own code; and the directories that hold such files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testdata/sample_data.h"

namespace test_support {

// `count` slots changed in the way `change` says, chosen from `seed`.
struct Modification {
  sample::Change change;
  int count;
  uint32_t seed;
};

struct GameRecipe {
  uint32_t seed = 1;  // of the copy
  sample::ArtOptions options{};
  std::vector<Modification> changes{};  // made to the copy in turn, giving the modified file
  uint32_t group_seed = 1;              // of the group file's other entries
  std::string entry_name = "TILES012.ART";  // the copy's name in the group file's directory
  int16_t tile_file_num = 12;
};

struct SampleGame {
  sample::Art copy;
  sample::Art modified;
  sample::Bytes group;         // a group file like the game's, holding the copy
  sample::Bytes modified_art;  // the modified file's bytes
  sample::Bytes patch;         // what /make writes for the modified file
  sample::Bytes rebuilt;       // what /apply rebuilds from that patch
};

SampleGame make_game(const GameRecipe& recipe);

// Files by name with their bytes, as a directory holds them; a
// subdirectory appears by its name and a slash, without bytes.
using Files = std::map<std::string, sample::Bytes>;

void write_files(const std::string& dir, const Files& files);
// Every entry of `dir`, hidden ones too.
Files snapshot(const std::string& dir);

// A small hand-made ART file: four slots 2x2, 0x0, 3x1, 1x1, tiles 0 to 3.
sample::Art small_art();

// A group file holding only `art` under `name`.
sample::Bytes group_of(const sample::Art& art, const std::string& name = "TILES012.ART");

// The bytes of an int as little-endian 16 or 32 bits, for hand-made layouts.
void append16(sample::Bytes& out, int v);
void append32(sample::Bytes& out, uint32_t v);

}  // namespace test_support
