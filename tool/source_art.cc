#include "tool/source_art.h"

#include <string>

#include "formats/group_format.h"
#include "tool/input.h"
#include "tool/messages.h"

namespace tilefix {

namespace {

Failure read_group_header(platform::Reader& group, GroupHeader& header) {
  uint8_t bytes[kGroupHeaderSize];
  FormatStatus decoded = header.decode_from(bytes, group.read_up_to(bytes, sizeof bytes));
  return check_record(File::kGroup, decoded, group);
}

// Reads the directory up to the entry that names `art_name`, adding up the
// sizes before it into the offset of its contents.  The size of that entry
// is neither needed nor read.
Failure find_entry(platform::Reader& group, int32_t entry_count, const std::string& art_name, uint32_t& offset) {
  offset = first_contents_offset(entry_count);
  for (int32_t i = 0; i < entry_count; ++i) {
    uint8_t bytes[kGroupEntrySize];
    if (platform::Status s = group.read_exact(bytes, kGroupNameSize); !s.ok()) {
      return Failure::read_failed(File::kGroup, s);
    }
    if (group_name_matches(bytes, art_name)) return Failure();
    if (platform::Status s = group.read_exact(bytes + kGroupNameSize, kGroupEntrySize - kGroupNameSize); !s.ok()) {
      return Failure::read_failed(File::kGroup, s);
    }
    GroupEntry entry;
    entry.decode_from(bytes);
    offset += entry.size;
  }
  return Failure::of(Failure::Kind::kNotInGroup);
}

Failure read_copy_header(platform::Reader& group, uint32_t offset, ArtHeader& header) {
  if (platform::Status s = group.seek_to(offset); !s.ok()) return Failure::read_failed(File::kGroup, s);
  uint8_t bytes[kArtHeaderSize];
  FormatStatus decoded = header.decode_from(bytes, group.read_up_to(bytes, sizeof bytes));
  if (decoded.ok()) decoded = header.check_slot_count();
  return check_record(File::kGroup, decoded, group);
}

}  // namespace

Failure load_source_art(Session& session, SourceArt& art) {
  if (!art.group.open(session.any_case, kGroupFileName).ok()) {
    return Failure::of(Failure::Kind::kMissing, File::kGroup);
  }
  GroupHeader group_header;
  if (Failure f = read_group_header(art.group, group_header); !f.ok()) return f;
  session.out.line(kSearchingLine);
  uint32_t offset = 0;
  std::string art_name = art_file_name(session.tile_file_num);
  if (Failure f = find_entry(art.group, group_header.entry_count, art_name, offset); !f.ok()) return f;
  if (Failure f = read_copy_header(art.group, offset, art.header); !f.ok()) return f;
  if (!art.slots.allocate(static_cast<size_t>(art.header.slot_count()))) return Failure::of(Failure::Kind::kOutOfMemory);
  SlotTable& slots = art.slots;
  return read_tables(art.group, File::kGroup, slots, slots.source_widths, slots.source_heights, slots.source_attributes);
}

}  // namespace tilefix
