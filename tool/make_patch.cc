#include "tool/make_patch.h"

#include <string>

#include "formats/record_reader.h"
#include "platform/stream.h"
#include "tool/input.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace tilefix {

namespace {

struct Tally {
  int changed = 0;
  int same = 0;
};

// Whether the tables give slot i of the modified file other sizes or another
// attribute word (its animation and drawing offsets) than the copy's.
bool tables_differ(const SlotTable& slots, size_t i) {
  return slots.target_widths[i] != slots.source_widths[i] || slots.target_heights[i] != slots.source_heights[i] ||
         slots.target_attributes[i] != slots.source_attributes[i];
}

// Opens the modified file and reads its header.  The comparison begins, and
// says so, once the header has shown its version and tile total.
Failure open_modified(Session& session, platform::Reader& modified, ArtHeader& header) {
  std::string name = art_file_name(session.tile_file_num);
  if (!modified.open(session.any_case, name).ok()) {
    return Failure::of(Failure::Kind::kMissing, File::kArt);
  }
  FormatStatus decoded = read_art_header(modified, header);
  if (decoded.ok() || decoded.field() == Field::kArtTileRange) session.out.line(comparing_line(name));
  return check_record(File::kArt, decoded, modified);
}

void write_patch_header(platform::Writer& patch, int16_t tile_file_num, const SlotTable& slots, int32_t tile_total) {
  PatchHeader header;
  header.tile_file_num = tile_file_num;
  header.slot_count = static_cast<int16_t>(slots.count);
  header.tile_total = tile_total;
  uint8_t bytes[kPatchHeaderSize];
  header.encode_to(bytes);
  patch.write(bytes, sizeof bytes);
}

// Whether the pixel bytes of slot i, of unchanged sizes, differ.  Both
// streams move past the slot when they are the same, and stay where they
// are when they differ.
Failure compare_pixels(platform::Reader& group, platform::Reader& modified, int64_t n, bool& changed) {
  int64_t group_at = group.tell();
  int64_t modified_at = modified.tell();
  platform::Comparison c = platform::compare_streams(group, modified, n);
  if (c == platform::Comparison::kFailed) {
    if (!group.status().ok()) return Failure::read_failed(File::kGroup, group.status());
    return Failure::read_failed(File::kArt, modified.status());
  }
  changed = c == platform::Comparison::kDifferent;
  if (changed) {
    group.seek_to(group_at);
    modified.seek_to(modified_at);
  }
  return Failure();
}

// Writes slot i of the modified file whole, and moves the group file past
// the copy's slot.
Failure write_changed_slot(const SlotTable& slots, size_t i, platform::Reader& group, platform::Reader& modified,
                           platform::Writer& patch) {
  SlotRecord record;
  record.token = kTokenChanged;
  record.width = slots.target_widths[i];
  record.height = slots.target_heights[i];
  record.attribute = slots.target_attributes[i];
  uint8_t head[kChangedRecordHeadSize];
  patch.write(head, record.encode_to(head));
  if (Failure f = copy_pixels(modified, File::kArt, patch, pixel_bytes(record.width, record.height)); !f.ok()) return f;
  return skip_pixels(group, File::kGroup, slots.source_bytes(i));
}

// Writes the record of slot i: token 0 when its sizes, attribute word and
// pixel bytes are the copy's, else the slot whole, so that applying the
// patch gives back every part of the modified slot.
Failure make_slot(const SlotTable& slots, size_t i, platform::Reader& group, platform::Reader& modified,
                  platform::Writer& patch, Tally& tally) {
  bool changed = tables_differ(slots, i);
  if (!changed) {
    if (Failure f = compare_pixels(group, modified, slots.source_bytes(i), changed); !f.ok()) return f;
  }
  if (changed) {
    ++tally.changed;
    return write_changed_slot(slots, i, group, modified, patch);
  }
  ++tally.same;
  const uint8_t token = kTokenSame;
  patch.write(&token, sizeof token);
  return Failure();
}

}  // namespace

Failure make_patch(Session& session, SourceArt& source) {
  platform::Reader modified;
  ArtHeader header;
  if (Failure f = open_modified(session, modified, header); !f.ok()) return f;
  if (header.first_tile != source.header.first_tile || header.last_tile != source.header.last_tile) {
    return Failure::of(Failure::Kind::kTooDifferent);
  }
  SlotTable& slots = source.slots;
  if (Failure f = read_tables(modified, File::kArt, slots, slots.target_widths, slots.target_heights,
                              slots.target_attributes);
      !f.ok()) {
    return f;
  }

  OutputFile patch(session.as_spelled, session.process_id, session.temporaries);
  if (!patch.create(patch_file_name(session.tile_file_num))) return Failure::output(File::kPatch, patch.failure());
  write_patch_header(patch.writer(), session.tile_file_num, slots, header.tile_total);
  Tally tally;
  for (size_t i = 0; i < slots.count && !patch.writer().failed(); ++i) {
    if (Failure f = make_slot(slots, i, source.group, modified, patch.writer(), tally); !f.ok()) return f;
  }
  modified.close();
  source.group.close();
  if (!patch.commit()) return Failure::output(File::kPatch, patch.failure());
  // The patch carries the modified file's tile total; the files are the
  // same only when that, too, is the copy's.
  session.out.line(made_line(tally.changed, tally.same, !(header == source.header)));
  return Failure();
}

}  // namespace tilefix
