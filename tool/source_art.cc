/*
 * Walks the group file's directory to the wanted ART file, seeks to its contents and reads its
 * header and tables into a SourceArt, stopping at the first failure. The steps share one reader
 * and depend on its position, so their order is fixed.
 */
#include "tool/source_art.h"

#include <string>

#include "formats/record_reader.h"
#include "tool/input.h"
#include "tool/messages.h"

namespace tilefix {

namespace {

// Reads the directory up to the entry that names `art_name`: the offset of
// its contents.  The size of that entry is neither needed nor read.
Failure find_entry(platform::Reader& group, int32_t entry_count, const std::string& art_name, uint32_t& offset) {
  GroupDirectoryReader directory(group, entry_count);
  while (!directory.at_end()) {
    if (const platform::Status& s = directory.read_name(); !s.ok()) return Failure::read_failed(File::kGroup, s);
    // The first entry of that name wins; a later duplicate is not looked at.
    if (directory.name_is(art_name)) {
      offset = directory.offset();
      return Failure();
    }
    // Each name is followed by its size, which has to be consumed before the next name can be
    // read.
    if (const platform::Status& s = directory.read_size(); !s.ok()) return Failure::read_failed(File::kGroup, s);
  }
  return Failure::of(Failure::Kind::kNotInGroup);
}

Failure read_copy_header(platform::Reader& group, uint32_t offset, ArtHeader& header) {
  if (platform::Status s = group.seek_to(offset); !s.ok()) return Failure::read_failed(File::kGroup, s);
  FormatStatus decoded = read_art_header(group, header);
  // The slot count is checked only in a header that decoded, so an earlier error is kept.
  if (decoded.ok()) decoded = header.check_slot_count();
  return check_record(File::kGroup, decoded, group);
}

}  // namespace

Failure load_source_art(Session& session, SourceArt& art) {
  // Whatever the reason the open failed, it is reported as a missing file.
  if (!art.group.open(session.any_case, kGroupFileName).ok()) {
    return Failure::of(Failure::Kind::kMissing, File::kGroup);
  }
  GroupHeader group_header;
  if (Failure f = check_record(File::kGroup, read_group_header(art.group, group_header), art.group); !f.ok()) return f;
  session.out.line(kSearchingLine);
  uint32_t offset = 0;
  std::string art_name = art_file_name(session.tile_file_num);
  if (Failure f = find_entry(art.group, group_header.entry_count, art_name, offset); !f.ok()) return f;
  if (Failure f = read_copy_header(art.group, offset, art.header); !f.ok()) return f;
  if (!art.slots.allocate(static_cast<size_t>(art.header.slot_count()))) return Failure::of(Failure::Kind::kOutOfMemory);
  SlotTable& slots = art.slots;
  // Only the source columns are filled here; the target ones keep the zeros from allocate.
  return read_tables(art.group, File::kGroup, slots, slots.source_widths, slots.source_heights, slots.source_attributes);
}

}  // namespace tilefix
