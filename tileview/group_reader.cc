/*
 * Opens a group file, keeps its directory in memory and reads ART files and the palette out of it
 * on request. open_group has to succeed first, since the later reads move about in the one Reader
 * that the GroupFile holds open. The entry pointers handed out point into group.entries, so they
 * last only as long as that vector is left unchanged. A call that returns false has filled in
 * `problem`.
 */
#include "tileview/group_reader.h"

#include "formats/record_reader.h"
#include "platform/text.h"
#include "tileview/art_reader.h"
#include "tileview/reading.h"

namespace tileview {

namespace {

using platform::decimal;

constexpr char kPaletteEntry[] = "PALETTE.DAT";

bool read_header(GroupFile& group, tilefix::GroupHeader& header, Problem& problem) {
  tilefix::FormatStatus decoded = tilefix::read_group_header(group.in, header);
  // The tool searches a directory of a negative count as an empty one; a
  // viewer says the file is broken rather than show nothing.
  if (decoded.ok() && header.entry_count < 0) {
    // A negative count decodes without an error, so it has to be caught before the plain success
    // return below.
    problem = {group.label, "invalid entry count " + decimal(header.entry_count)};
    return false;
  }
  if (decoded.ok()) return true;
  problem = record_problem(group.label, decoded, group.in, "the group header", "not a group file");
  return false;
}

bool read_directory(GroupFile& group, int32_t entry_count, Problem& problem) {
  // A count that the file is too short for fails before anything is kept.
  platform::Status s = check_fits(group.in, int64_t{entry_count} * int64_t{tilefix::kGroupEntrySize});
  tilefix::GroupDirectoryReader directory(group.in, entry_count);
  // An entry is kept only once both its name and its size have been read; the first failure ends
  // the loop.
  while (s.ok() && !directory.at_end()) {
    s = directory.read_name();
    if (s.ok()) s = directory.read_size();
    if (s.ok()) group.entries.push_back({std::string(directory.name()), directory.offset(), directory.size()});
  }
  if (!s.ok()) {
    // A directory that breaks off halfway leaves no entries behind, so a failed open never looks
    // like a shorter group file.
    group.entries.clear();
    problem = read_problem(group.label, s, "the directory of its " + counted(entry_count, "entry", "entries"));
    return false;
  }
  return true;
}

bool ends_with_art(const std::string& name) {
  // The length test guards the subtraction, which would wrap for a shorter name. "A.ART" compares
  // its last four characters, from index 1.
  return name.size() >= 4 && platform::equal_ignoring_case(std::string_view(name).substr(name.size() - 4), ".ART");
}

}  // namespace

bool looks_like_group(const uint8_t* bytes, size_t size) {
  tilefix::GroupHeader header;
  // Only a complaint about the signature says no. A header that is wrong in another field still
  // counts as a group file, and open_group then reports what is wrong.
  return header.decode_from(bytes, size).field() != tilefix::Field::kGroupSignature;
}

bool open_group(platform::FileSystem& files, const std::string& name, GroupFile& group, Problem& problem) {
  group.label = name;
  group.entries.clear();
  if (platform::Status s = group.in.open(files, name); !s.ok()) {
    problem = {name, "cannot open it: " + describe(s)};
    return false;
  }
  tilefix::GroupHeader header;
  return read_header(group, header, problem) && read_directory(group, header.entry_count, problem);
}

const GroupEntryInfo* find_entry(const GroupFile& group, const std::string& name) {
  for (const GroupEntryInfo& e : group.entries) {
    if (platform::equal_ignoring_case(e.name, name)) return &e;
  }
  return nullptr;
}

std::vector<const GroupEntryInfo*> art_entries(const GroupFile& group) {
  std::vector<const GroupEntryInfo*> arts;
  for (const GroupEntryInfo& e : group.entries) {
    if (ends_with_art(e.name)) arts.push_back(&e);
  }
  return arts;
}

bool read_group_art(GroupFile& group, const GroupEntryInfo& entry, TileFile& art, Problem& problem) {
  art.label = group.label + ": " + entry.name;
  return read_art(group.in, entry.offset, art, problem);
}

bool read_group_palette(GroupFile& group, std::optional<Palette>& palette, Problem& problem) {
  // Cleared first, so that the caller finds no palette left from before, whether the entry is
  // missing (which is a success) or cannot be read.
  palette.reset();
  const GroupEntryInfo* entry = find_entry(group, kPaletteEntry);
  if (entry == nullptr) return true;
  const std::string label = group.label + ": " + entry->name;
  // A larger entry is accepted, and only its first kPaletteBytes bytes are read.
  if (entry->size < kPaletteBytes) {
    problem = {label,
               "holds " + decimal(entry->size) + " bytes, fewer than the " + decimal(kPaletteBytes) + " of a palette"};
    return false;
  }
  std::vector<uint8_t> bytes;
  platform::Status s = group.in.seek_to(entry->offset);
  if (s.ok()) s = read_block(group.in, kPaletteBytes, bytes);
  if (!s.ok()) {
    problem = read_problem(label, s, "the palette");
    return false;
  }
  palette = palette_from_dat(bytes.data());
  return true;
}

}  // namespace tileview
