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

// The header, and the tables as they stand before the records are read:
// sizes of 0 (the other file's columns, which /apply leaves empty) and the
// copy's attribute words.  The final sizes of a changed slot are known only
// once its record has been read, after this place in the output; the
// tables are written again at the end.
void write_art_start(platform::Writer& out, SourceArt& source, int32_t tile_total) {
  ArtHeader header = source.header;
  header.version = kArtVersion;
  header.tile_total = tile_total;
  uint8_t bytes[kArtHeaderSize];
  header.encode_to(bytes);
  out.write(bytes, sizeof bytes);
  const SlotTable& slots = source.slots;
  write_tables(out, slots, slots.target_widths, slots.target_heights, slots.source_attributes);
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
// The copy's columns become the rebuilt file's as the records are applied
// (slot i's only once the cursor has read them): a slot of token 0 keeps
// the copy's sizes and attribute word, a changed slot takes its record's.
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
  slots.source_widths.set(i, record.width);
  slots.source_heights.set(i, record.height);
  slots.source_attributes.set(i, record.attribute);
  if (Failure f = copy_pixels(patch, File::kPatch, out, pixel_bytes(record.width, record.height)); !f.ok()) return f;
  return skip_pixels(group, File::kGroup, source_bytes);
}

// How many of the next records, up to `most`, are of token 0, read a few at
// a time: the patch stream stands past them.  No read goes past the end of
// the patch, whose failure would stick before the record due there.
size_t same_records(platform::Reader& patch, size_t most) {
  uint8_t tokens[32];
  const int64_t at = patch.tell();
  const int64_t left = patch.size() - at;
  size_t n = most < sizeof tokens ? most : sizeof tokens;
  if (left < static_cast<int64_t>(n)) n = left > 0 ? static_cast<size_t>(left) : 0;
  const size_t got = patch.read_up_to(tokens, n);
  size_t same = 0;
  while (same < got && tokens[same] == kTokenSame) ++same;
  if (same < got) patch.seek_to(at + static_cast<int64_t>(same));
  return same;
}

// The slots from `first` on have no pixel bytes in the output; sizes of 0
// keep the rebuilt file a valid ART file.
void empty_slots_from(SlotTable& slots, size_t first) {
  for (size_t k = first; k < slots.count; ++k) {
    slots.source_widths.set(k, 0);
    slots.source_heights.set(k, 0);
  }
}

// Through the writer that wrote the pixels: a failed seek or write sticks
// in it, and commit() reports it.
bool write_final_tables(OutputFile& output, SlotTable& slots) {
  output.writer().seek_to(kArtHeaderSize);
  write_tables(output.writer(), slots, slots.source_widths, slots.source_heights, slots.source_attributes);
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
  write_art_start(out, source, header.tile_total);
  PendingCopy pending;
  SlotCursor cursor(slots);
  for (size_t i = 0; i < slots.count && !out.failed(); ++i) {
    for (size_t same = same_records(patch, slots.count - i); same > 0; --same, ++i) {
      const Slot slot = cursor.get(i);
      pending.bytes += pixel_bytes(slot.source_width, slot.source_height);
    }
    if (i == slots.count) break;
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
