/*
 * Builds the sample art and the group file around it on first use and keeps them for the life of
 * the process, so each fuzz run meets the same data. The group encodes the very art that
 * fixture_art returns, so what a target expects and what the tool reads agree. The other functions
 * test results, and a broken rule ends the process.
 */
#include "fuzz/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>


namespace fuzzing {

namespace {

sample::Art make_fixture_art() {
  sample::ArtOptions options;
  options.slots = 8;
  options.first_tile = 3072;
  options.max_side = 6;
  options.empty_fraction = 0.25;
  sample::Art art = sample::generate_art(12, options);
  art.tiles[5] = sample::Tile{1, 1, 0x00400000u, {0x7F}};
  art.tiles[6] = sample::Tile{-2, 3, 0x00001234u, {}};
  // -2 * -3 is 6, hence six pixel bytes.
  art.tiles[7] = sample::Tile{-2, -3, 0, sample::Bytes{1, 2, 3, 4, 5, 6}};
  return art;
}

sample::Bytes make_fixture_group() {
  sample::ArtOptions neighbour;
  neighbour.slots = 4;
  neighbour.first_tile = 2816;
  neighbour.max_side = 4;
  std::vector<sample::GroupEntry> entries = {
      {"PALETTE.DAT", sample::Bytes(40, 0x3F)},
      {"TILES011.ART", sample::encode_art(sample::generate_art(11, neighbour))},
      {kArtName, sample::encode_art(fixture_art())},
      {"GAME.CON", sample::Bytes{'d', 'e', 'f', 'i', 'n', 'e', '\r', '\n'}},
  };
  return sample::encode_group(entries);
}

}  // namespace

const sample::Art& fixture_art() {
  static const sample::Art art = make_fixture_art();
  return art;
}

const sample::Bytes& fixture_group() {
  static const sample::Bytes group = make_fixture_group();
  return group;
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool starts_with(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares as unequal, so it needs no length test.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool is_valid_art(const sample::Bytes& bytes) {
  try {
    return sample::decode_art(bytes).trailing.empty();
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace fuzzing
