/*
 * Rebuilds an ART file from a patch and a group file's copy of it, in one forward pass over the
 * patch. The header comes first, because its tile file number picks the group entry to load and
 * its slot count must match that copy's. The copy then serves as the starting state of the rebuilt
 * tiles, and one record per slot either leaves its tile alone or replaces it. The first failure
 * fills the Problem and ends the read.
 */
#include "tileview/patch_reader.h"

#include "formats/file_names.h"
#include "formats/patch_format.h"
#include "formats/record_reader.h"
#include "platform/text.h"
#include "tileview/reading.h"

namespace tileview {

namespace {

using platform::decimal;

std::string slot_words(const TileFile& art, size_t slot) {
  return "tile " + decimal(art.tile_number(slot)) + " (slot " + decimal(static_cast<int64_t>(slot)) + ")";
}

bool read_header(platform::Reader& in, const std::string& name, tilefix::PatchHeader& header, Problem& problem) {
  tilefix::FormatStatus decoded = tilefix::read_patch_header_alone(in, header);
  if (decoded.ok()) return true;
  // Worded before the kind of failure is looked at: a header cut at 21 bytes is still told as
  // truncated, not as a wrong version.
  std::string invalid = decoded.field() == tilefix::Field::kPatchSignature
                            ? "not a patch"
                            : "unknown patch format version " + decimal(header.format_version) + " (" +
                                  decimal(tilefix::kPatchFormatVersion) + " expected)";
  problem = record_problem(name, decoded, in, "the patch header", invalid);
  return false;
}

bool read_copy(GroupFile& group, const std::string& name, const tilefix::PatchHeader& header, TileFile& copy,
               Problem& problem) {
  const std::string art_name = tilefix::art_file_name(header.tile_file_num);
  const GroupEntryInfo* entry = find_entry(group, art_name);
  if (entry == nullptr) {
    problem = {group.label, "holds no " + art_name + ", which " + name + " patches"};
    return false;
  }
  if (!read_group_art(group, *entry, copy, problem)) return false;
  // Records carry no slot number and are matched by position, so a patch of 5 slots cannot be
  // paired with a copy of 4.
  if (header.slot_count != copy.header.slot_count()) {
    problem = {name, "holds " + counted(header.slot_count, "slot") + ", but " + copy.label + " has " +
                         decimal(copy.header.slot_count())};
    return false;
  }
  return true;
}

// Reads slot i's record and makes the rebuilt slot of it.
bool read_slot(platform::Reader& in, PatchedArt& patched, size_t i, Problem& problem) {
  tilefix::SlotRecord record;
  tilefix::FormatStatus decoded = tilefix::read_slot_record(in, record);
  const std::string where = slot_words(patched.before, i);
  if (!decoded.ok()) {
    problem = record_problem(patched.label, decoded, in, "the record of " + where,
                             "invalid token " + decimal(record.token) + " in the record of " + where);
    return false;
  }
  patched.recorded[i] = record.token == tilefix::kTokenChanged;
  // Such a record is its token alone, so the reader already stands at the next record.
  if (!patched.recorded[i]) return true;
  Tile& tile = patched.after.tiles[i];
  // The size must be set first: it gives the byte count of the read below, which takes the reader
  // to the next record.
  tile = Tile{record.width, record.height, record.attribute, {}};
  if (platform::Status s = read_block(in, tilefix::pixel_bytes(tile.width, tile.height), tile.pixels); !s.ok()) {
    problem = read_problem(patched.label, s, "the pixels of " + where);
    return false;
  }
  return true;
}

}  // namespace

bool looks_like_patch(const uint8_t* bytes, size_t size) {
  tilefix::PatchHeader header;
  // Any other error still counts as a patch, so one of format version 3 gets as far as read_patch,
  // which names the version.
  return header.decode_alone_from(bytes, size).field() != tilefix::Field::kPatchSignature;
}

bool read_patch(platform::FileSystem& files, const std::string& name, GroupFile& group, PatchedArt& patched,
                Problem& problem) {
  patched.label = name;
  platform::Reader in;
  if (platform::Status s = in.open(files, name); !s.ok()) {
    problem = {name, "cannot open it: " + describe(s)};
    return false;
  }
  tilefix::PatchHeader header;
  if (!read_header(in, name, header, problem)) return false;
  patched.tile_file_num = header.tile_file_num;
  if (!read_copy(group, name, header, patched.before, problem)) return false;
  // A slot the patch does not hold whole is the copy's, attribute and all.
  patched.after = patched.before;
  patched.after.label = name;
  // read_slot indexes `recorded` and `after.tiles` by slot, so both need the copy's size before
  // the loop.
  patched.recorded.assign(patched.before.tiles.size(), false);
  for (size_t i = 0; i < patched.before.tiles.size(); ++i) {
    if (!read_slot(in, patched, i, problem)) return false;
  }
  return true;
}

}  // namespace tileview
