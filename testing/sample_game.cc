/*
 * Builds game files in memory from a recipe, and moves sets of files between memory and a
 * directory so that a test can compare the directory before and after a run.
 */
#include "testing/sample_game.h"

#include <filesystem>
#include <system_error>

#include "testing/temp_dir.h"

namespace test_support {

SampleGame make_game(const GameRecipe& recipe) {
  SampleGame g;
  g.copy = sample::generate_art(recipe.seed, recipe.options);
  g.modified = g.copy;
  // Each change works on the result of the one before, so the order in the recipe matters; the
  // copy itself stays untouched for the group and the patch.
  for (const Modification& m : recipe.changes) g.modified = sample::modify(g.modified, m.change, m.count, m.seed);
  g.group = sample::typical_group(recipe.entry_name, sample::encode_art(g.copy), recipe.group_seed);
  g.modified_art = sample::encode_art(g.modified);
  g.patch = sample::expected_patch(g.copy, g.modified, recipe.tile_file_num);
  g.rebuilt = sample::encode_art(sample::expected_rebuild(g.copy, g.modified));
  return g;
}

void write_files(const std::string& dir, const Files& files) {
  for (const auto& [name, bytes] : files) sample::write_file(dir + "/" + name, bytes);
}

Files snapshot(const std::string& dir) {
  Files s;
  for (const std::string& name : list_dir(dir)) {
    const std::string path = dir + "/" + name;
    std::error_code ec;
    // Looks at the entry itself, so a link to a directory is not taken for one. With the error
    // code given, a failed look does not throw.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
      s[name + "/"] = {};
    } else {
      s[name] = sample::read_file(path);
    }
  }
  return s;
}

sample::Art small_art() {
  sample::Art art;
  art.tile_total = 256;
  art.first_tile = 0;
  art.last_tile = 3;
  // Each slot has width times height bytes: 4, 0, 3 and 1.
  art.tiles = {
      {2, 2, 0x11111111u, {1, 2, 3, 4}},
      {0, 0, 0x22222222u, {}},
      {3, 1, 0, {5, 6, 7}},
      {1, 1, 0x44u, {8}},
  };
  return art;
}

sample::Bytes group_of(const sample::Art& art, const std::string& name) {
  return sample::encode_group({{name, sample::encode_art(art)}});
}

// Keeps the low 16 bits: 0x1234 gives 34 12, and -1 gives FF FF.
void append16(sample::Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void append32(sample::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace test_support
