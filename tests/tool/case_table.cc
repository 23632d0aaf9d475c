#include "tests/tool/case_table.h"

#include <stdexcept>
#include <utility>

#include "testdata/sample_data.h"

namespace tool_cases {

namespace {

using sample::Art;
using sample::Bytes;
using test_support::Files;
using test_support::Modification;
using test_support::SampleGame;

const char kBanner[] = "TILEFIX v1.00\n";
const char kUsage[] =
    "\n"
    "Usage: TILEFIX tile_file_num [/make | /apply]\n"
    "\n"
    "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art\n"
    "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art\n";
const char kSearching[] = "Searching group file...";

// The banner, then `ls`, each ended by a newline.
std::string printed(const std::vector<std::string>& ls) {
  std::string text = kBanner;
  for (const std::string& l : ls) text += l + "\n";
  return text;
}

Files with(Files files, const std::string& name, Bytes bytes) {
  files[name] = std::move(bytes);
  return files;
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
std::vector<Modification> every_kind_of_change(uint32_t seed) {
  using sample::Change;
  std::vector<Modification> changes;
  uint32_t k = 0;
  for (Change c : {Change::kPixels, Change::kLastPixel, Change::kSizes, Change::kAttribute, Change::kEmptied,
                   Change::kFilled})
    changes.push_back({c, 2, seed + k++});
  return changes;
}

// A group file holding a generated copy of TILES012.ART under `entry_name`,
// and a modified file with every kind of change.
SampleGame game(uint32_t seed, const sample::ArtOptions& options, const std::string& entry_name = "TILES012.ART") {
  test_support::GameRecipe recipe;
  recipe.seed = seed;
  recipe.options = options;
  recipe.changes = every_kind_of_change(seed * 31);
  recipe.group_seed = seed;
  recipe.entry_name = entry_name;
  return test_support::make_game(recipe);
}

sample::ArtOptions small_tiles() {
  sample::ArtOptions o;
  o.first_tile = 3072;
  return o;
}

sample::ArtOptions big_tiles() {
  sample::ArtOptions o;
  o.slots = 40;
  o.max_side = 700;  // many blocks far larger than any copy buffer
  o.empty_fraction = 0.1;
  return o;
}

// What an apply that met an invalid token at slot `first` rebuilds from a
// patch of `art` against itself: the slots before it as they were, the rest
// 0x0 with their attributes.
Art emptied_from(Art art, size_t first) {
  for (size_t i = first; i < art.tiles.size(); ++i) {
    art.tiles[i].width = 0;
    art.tiles[i].height = 0;
    art.tiles[i].pixels.clear();
  }
  art.trailing.clear();
  return art;
}

Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// --- what the program prints and its exit status ---------------------------

void add_catalogue(std::vector<Case>& cases) {
  cases.push_back({"NOARGS", "no arguments", {}, {}, kBanner + std::string(kUsage), 1, {}});
  cases.push_back({"HELP", "help asked for", {}, {"/?", "/make"}, kBanner + std::string(kUsage), 0, {}});
  cases.push_back({"BADSWTCH", "invalid switch", {}, {"12", "/X"},
                   printed({"Invalid switch - '/x'", "(TILEFIX /? for help)"}), 1, {}});
  cases.push_back({"NOGROUP", "no group file", {}, {"12", "/make"}, printed({"Error: couldn't find DUKE3D.GRP."}), 1, {}});

  const SampleGame same = game(11, small_tiles());
  const Files identical = {{"DUKE3D.GRP", same.group}, {"TILES012.ART", sample::encode_art(same.copy)}};
  cases.push_back({"NOTINGRP", "not in group", identical, {"1000", "/a"},
                   printed({kSearching, "Error: TILES1000.ART not found in group file."}), 1, identical});
  cases.push_back({"IDENT", "identical", identical, {"12", "-m"},
                   printed({kSearching, "Comparing TILES012.ART...", "Complete. The files were identical."}), 0,
                   with(identical, "tiles012.dff", sample::expected_patch(same.copy, same.copy, 12))});

  SampleGame other = game(12, small_tiles());
  other.modified.last_tile += 1;
  const Files too_different = {{"DUKE3D.GRP", other.group}, {"TILES012.ART", sample::encode_art(other.modified)}};
  cases.push_back({"TOODIFF", "too different", too_different, {"012", "/MAKE"},
                   printed({kSearching, "Comparing TILES012.ART...", "Unable to make diff: files are too different."}),
                   1, too_different});

  const SampleGame token = game(13, small_tiles());
  Bytes bad_token = sample::expected_patch(token.copy, token.copy, 12);
  bad_token[26 + 3] = 7;
  const Files bad_token_files = {{"DUKE3D.GRP", token.group}, {"tiles012.dff", bad_token}};
  const std::vector<std::string> warned = {kSearching, "Creating patched TILES012.ART...",
                                           "Warning! Invalid token encountered in diff file", "Complete."};
  cases.push_back({"BADTOKEN", "invalid token", bad_token_files, {"12", "/apply"}, printed(warned), 2,
                   with(bad_token_files, "TILES012.ART", sample::encode_art(emptied_from(token.copy, 3)))});

  // The patch ends where slot 5's token is due.
  const SampleGame ended = game(14, small_tiles());
  const Files ended_files = {{"DUKE3D.GRP", ended.group},
                             {"tiles012.dff", cut(sample::expected_patch(ended.copy, ended.copy, 12), 26 + 5)}};
  cases.push_back({"CUTTOKEN", "the patch ends where a token is due", ended_files, {"12", "/apply"}, printed(warned), 2,
                   with(ended_files, "TILES012.ART", sample::encode_art(emptied_from(ended.copy, 5)))});
}

// --- make, then apply ---------------------------------------------------------

struct RoundTrip {
  const char* make_name;
  const char* apply_name;
  const char* what;
  SampleGame game;
  std::string grp_file;        // as it stands in the directory
  std::string art_file;        // the modified file as it stands in the directory
  std::string old_patch_file;  // a stale patch already there, or ""
  bool keep_art_for_apply;     // apply over an existing file instead of into a new name
  std::vector<std::string> make_args, apply_args;
};

// The make, into a new patch or over a stale one, then the apply of that
// patch, into a new ART file or over an old one under its own name.
void add_round_trip(std::vector<Case>& cases, const RoundTrip& t) {
  const SampleGame& g = t.game;
  const int changed = changed_slots(g.copy, g.modified);
  if (changed == 0) throw std::logic_error(std::string(t.what) + ": the modified file changes no slot");
  const std::string patch_file = t.old_patch_file.empty() ? "tiles012.dff" : t.old_patch_file;

  Files before_make = {{t.grp_file, g.group}, {t.art_file, g.modified_art}};
  if (!t.old_patch_file.empty()) before_make[t.old_patch_file] = Bytes(100, 'x');
  cases.push_back({t.make_name, std::string(t.what) + ", make", before_make, t.make_args,
                   printed({kSearching, "Comparing TILES012.ART...",
                            "Complete. There were " + std::to_string(changed) + " changed slots, and " +
                                std::to_string(g.copy.tiles.size() - changed) + " slots the same."}),
                   0, with(before_make, patch_file, g.patch)});

  Files before_apply = {{t.grp_file, g.group}, {patch_file, g.patch}};
  std::string target = "TILES012.ART";
  if (t.keep_art_for_apply) {
    target = t.art_file;
    before_apply[target] = Bytes(10, 'o');  // replaced in place, under its own name
  }
  cases.push_back({t.apply_name, std::string(t.what) + ", apply", before_apply, t.apply_args,
                   printed({kSearching, "Creating patched TILES012.ART...", "Complete."}), 0,
                   with(before_apply, target, g.rebuilt)});
}

sample::ArtOptions slots_of(int slots, int max_side, double empty_fraction) {
  sample::ArtOptions o;
  o.slots = slots;
  o.max_side = max_side;
  o.empty_fraction = empty_fraction;
  return o;
}

void add_round_trips(std::vector<Case>& cases) {
  add_round_trip(cases, {"UPMAKE", "UPAPPLY", "upper case, as on the CD", game(21, small_tiles()), "DUKE3D.GRP",
                         "TILES012.ART", "", false, {"12", "/make"}, {"12", "/apply"}});
  add_round_trip(cases, {"LOWMAKE", "LOWAPPLY", "lower case, as in ports",
                         game(22, sample::ArtOptions{}, "tiles012.art"), "duke3d.grp", "tiles012.art",
                         "TILES012.DFF", true, {"12", "/MAKE"}, {"12", "/APPLY"}});
  add_round_trip(cases, {"BIGMAKE", "BIGAPPLY", "big tiles", game(23, big_tiles()), "Duke3D.grp", "TILES012.ART", "",
                         false, {"65548", "xm"}, {"12", "-a"}});
  // Real sizes: a 256-slot file of 4 MiB; tables larger than 64 KiB, in
  // the file (9000 slots of 8 bytes) and in memory (16 bytes a slot); and
  // the most slots there may be.
  sample::ArtOptions real;
  real.pixel_bytes = int64_t{4} << 20;
  add_round_trip(cases, {"REALMAKE", "REALAPP", "a 256-slot file of 4 MiB", game(24, real), "DUKE3D.GRP",
                         "TILES012.ART", "", false, {"12", "/make"}, {"12", "/apply"}});
  add_round_trip(cases, {"WIDEMAKE", "WIDEAPP", "9000 slots", game(25, slots_of(9000, 12, 0.3)), "DUKE3D.GRP",
                         "TILES012.ART", "", false, {"12", "/make"}, {"12", "/apply"}});
  add_round_trip(cases, {"MAXMAKE", "MAXAPP", "32767 slots", game(26, slots_of(32767, 3, 0.8)), "DUKE3D.GRP",
                         "TILES012.ART", "", false, {"12", "/make"}, {"12", "/apply"}});
}

// --- inputs that are cut off or out of range ----------------------------------

void add_malformed(std::vector<Case>& cases) {
  // The group file ends inside the copy's tables (its header is at 32).
  const Art art = test_support::small_art();
  const Bytes group = test_support::group_of(art);
  const Files short_group = {{"DUKE3D.GRP", cut(group, 32 + 16 + 10)}, {"TILES012.ART", sample::encode_art(art)}};
  cases.push_back({"GRPTRUNC", "the group file is truncated", short_group, {"12", "/make"},
                   printed({kSearching, "Error: DUKE3D.GRP is truncated."}), 1, short_group});

  // The modified file ends inside slot 0's pixel bytes; the old patch stays.
  Art changed = art;
  changed.tiles[0].pixels[3] = 99;
  const Bytes changed_art = sample::encode_art(changed);
  const Files short_art = {{"DUKE3D.GRP", group},
                           {"TILES012.ART", cut(changed_art, 16 + 4 * 8 + 2)},
                           {"tiles012.dff", Bytes(300, 'p')}};
  cases.push_back({"ARTTRUNC", "the modified file is truncated", short_art, {"12", "/make"},
                   printed({kSearching, "Comparing TILES012.ART...", "Error: TILES012.ART is truncated."}), 1,
                   short_art});

  // The patch ends inside slot 0's pixel bytes; the old ART file stays.
  const Files short_patch = {{"DUKE3D.GRP", group},
                             {"tiles012.dff", cut(sample::expected_patch(art, changed, 12), 26 + 9 + 2)},
                             {"TILES012.ART", Bytes(300, 'a')}};
  cases.push_back({"DFFTRUNC", "the patch is truncated", short_patch, {"12", "/apply"},
                   printed({kSearching, "Creating patched TILES012.ART...", "Error: tiles012.dff is truncated."}),
                   1, short_patch});

  // One slot more than a signed 16-bit index reaches.
  Art too_many = art;
  too_many.last_tile = 32767;
  const Files too_many_files = {{"DUKE3D.GRP", test_support::group_of(too_many)},
                                {"TILES012.ART", sample::encode_art(art)}};
  cases.push_back({"SLOTS32K", "32768 slots", too_many_files, {"12", "/make"},
                   printed({kSearching, "Error: invalid art file."}), 1, too_many_files});
}

// --- DOS only ---------------------------------------------------------------

// DOSBox has about 632 KB of conventional memory; TILEFIX.EXE takes 64 KB
// and the tables of 32767 slots 512 KB, so with 250 KB taken they do not
// fit, and the run says so before it makes any file.
void add_dos_only(std::vector<Case>& cases) {
  for (const Case& c : cases) {
    if (c.name != "MAXMAKE") continue;
    Case no_room = c;
    no_room.name = "NOMEMORY";
    no_room.what = "32767 slots with 250 KB of conventional memory taken";
    no_room.out = printed({kSearching, "Error: out of memory."});
    no_room.status = 1;
    no_room.files = no_room.inputs;
    no_room.dos_memory_taken_kb = 250;
    cases.push_back(std::move(no_room));
    return;
  }
}

std::vector<Case> build() {
  std::vector<Case> cases;
  add_catalogue(cases);
  add_round_trips(cases);
  add_malformed(cases);
  add_dos_only(cases);
  return cases;
}

}  // namespace

const std::vector<Case>& all_cases() {
  static const std::vector<Case> cases = build();
  return cases;
}

}  // namespace tool_cases
