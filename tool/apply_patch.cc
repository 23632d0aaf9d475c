#include "tool/apply_patch.h"

#include <string>

#include "formats/record_reader.h"
#include "tool/input.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace tilefix {

namespace {

Failure open_patch(Session& session, int slot_count, platform::Reader& patch, PatchHeader& header) {
  if (!patch.open(session.any_case, patch_file_name(session.tile_file_num)).ok()) {
    return Failure::of(Failure::Kind::kMissing, File::kPatch);
  }
  return check_record(File::kPatch, read_patch_header(patch, header, session.tile_file_num, slot_count), patch);
}

// Values `first` to `count - 1` of a column of the copy, or zeros where
// `from` is null, into the same column of the rebuilt file.
void copy_column(const ColumnValues* from, ColumnValues& to, size_t first, size_t count) {
  uint8_t bytes[256] = {};
  const size_t per_part = sizeof bytes / to.width();
  for (; first < count; first += per_part) {
    size_t n = count - first < per_part ? count - first : per_part;
    if (from) from->get_bytes(first, n, bytes);
    to.set_bytes(first, n, bytes);
  }
}

// The header, and the tables as they stand before the records are read.
// The final sizes of a changed slot are known only once its record has been
// read, after this place in the output; the tables are written again at the end.
void write_art_start(platform::Writer& out, SourceArt& source, int32_t tile_total) {
  ArtHeader header = source.header;
  header.version = kArtVersion;
  header.tile_total = tile_total;
  uint8_t bytes[kArtHeaderSize];
  header.encode_to(bytes);
  out.write(bytes, sizeof bytes);
  write_target_tables(out, source.slots);
}

// The copy's pixel bytes of the slots of token 0 that came last in a row:
// they lie one after the other in the group file as in the output, so they
// go in one copy, which a host that pays for every call takes in the fewest
// (a DOS program moves them in 60 KiB blocks straight from the group file
// into the output's buffer).  Copied before anything else is read or
// written, so that every failure stays the one of its slot.
struct PendingCopy {
  int64_t bytes = 0;
  Failure flush(platform::Reader& group, platform::Writer& out) {
    int64_t n = bytes;
    bytes = 0;
    return n > 0 ? copy_pixels(group, File::kGroup, out, n) : Failure();
  }
};

// Writes slot i of the rebuilt file from its record: the copy's pixel bytes
// for token 0 (added to `pending`), the patch's for token 1.  An invalid
// token (the end of the patch where one is due among them) sets
// `invalid_token` and writes nothing.
// A slot of token 0 keeps the copy's sizes and attribute word, which the
// rebuilt file's tables start from.
Failure apply_slot(SlotTable& slots, size_t i, const Slot& slot, platform::Reader& group, platform::Reader& patch,
                   platform::Writer& out, PendingCopy& pending, bool& invalid_token) {
  SlotRecord record;
  FormatStatus decoded = read_slot_record(patch, record);
  const int64_t source_bytes = pixel_bytes(slot.source_width, slot.source_height);
  if (decoded.ok() && record.token == kTokenSame) {
    pending.bytes += source_bytes;
    return Failure();
  }
  if (Failure f = pending.flush(group, out); !f.ok()) return f;
  // A write that failed ends the loop before this record, as it would have
  // had the bytes been written one slot at a time.
  if (out.failed()) return Failure();
  if (decoded.field() == Field::kRecordToken && !read_failed_behind(decoded, patch.status())) {
    invalid_token = true;
    return Failure();
  }
  if (!decoded.ok()) return check_record(File::kPatch, decoded, patch);
  slots.target_widths.set(i, record.width);
  slots.target_heights.set(i, record.height);
  slots.target_attributes.set(i, record.attribute);
  if (Failure f = copy_pixels(patch, File::kPatch, out, pixel_bytes(record.width, record.height)); !f.ok()) return f;
  return skip_pixels(group, File::kGroup, source_bytes);
}

// The slots from `first` on have no pixel bytes in the output; sizes of 0
// keep the rebuilt file a valid ART file.
void empty_slots_from(SlotTable& slots, size_t first) {
  copy_column(nullptr, slots.target_widths.values(), first, slots.count);
  copy_column(nullptr, slots.target_heights.values(), first, slots.count);
}

// Through the writer that wrote the pixels: a failed seek or write sticks
// in it, and commit() reports it.
bool write_final_tables(OutputFile& output, SlotTable& slots) {
  output.writer().seek_to(kArtHeaderSize);
  write_target_tables(output.writer(), slots);
  return output.commit();
}

}  // namespace

Failure apply_patch(Session& session, SourceArt& source, bool& warned) {
  platform::Reader patch;
  PatchHeader header;
  SlotTable& slots = source.slots;
  if (Failure f = open_patch(session, static_cast<int>(slots.count), patch, header); !f.ok()) return f;

  std::string art_name = art_file_name(session.tile_file_num);
  OutputFile output(session);
  if (!output.create(art_name)) return Failure::output(File::kArt, output.failure());
  session.out.line(creating_line(art_name));
  platform::Writer& out = output.writer();
  // Every slot keeps the copy's attribute word unless its record is a
  // changed slot's: slots of token 0, and those that an invalid token leaves
  // without a record, are the copy's.  The tables written here have sizes
  // of 0; those of the end, the copy's unless a record changes them.
  copy_column(&slots.source_attributes.values(), slots.target_attributes.values(), 0, slots.count);
  write_art_start(out, source, header.tile_total);
  copy_column(&slots.source_widths.values(), slots.target_widths.values(), 0, slots.count);
  copy_column(&slots.source_heights.values(), slots.target_heights.values(), 0, slots.count);
  PendingCopy pending;
  SlotCursor cursor(slots);
  for (size_t i = 0; i < slots.count && !out.failed(); ++i) {
    if (Failure f = apply_slot(slots, i, cursor.get(i), source.group, patch, out, pending, warned); !f.ok()) return f;
    if (warned) {
      session.out.line(kInvalidTokenLine);
      empty_slots_from(slots, i);
      break;
    }
  }
  if (Failure f = pending.flush(source.group, out); !f.ok()) return f;
  patch.close();
  if (!write_final_tables(output, slots)) return Failure::output(File::kArt, output.failure());
  session.out.line(kCompleteLine);
  return Failure();
}

}  // namespace tilefix
