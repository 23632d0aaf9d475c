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
  // The changed slots' pixel bytes: one read may bring all of a small patch.
  patch.expect_bulk();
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

// The copy's pixel bytes of the slots that came last in a row: those of
// token 0, and those of changed slots whose record keeps their size (the
// overlays), which the patch's bytes replace.  They lie one after the other
// in the group file as in the output, so they go in one copy, which a host
// that pays for every call takes in the fewest (a DOS program moves them in
// 63.5 KiB blocks straight from the group file into the output's buffer);
// the patch's bytes then go over an overlay's while the output's buffer
// still holds them, so that such a slot costs no read of the group file of
// its own.  Copied before anything else is read or written, so that every
// failure stays the one of its slot.
class PendingCopy {
 public:
  void add(int64_t n) { bytes_ += n; }
  // A changed slot of `n` pixel bytes in both files, whose bytes in the
  // patch start at `patch_at`; false when no more fit in this copy.
  bool overlay(int64_t n, int64_t patch_at) {
    if (overlay_count_ == kMostOverlays) return false;
    overlays_[overlay_count_++] = {bytes_, n, patch_at};
    bytes_ += n;
    return true;
  }
  Failure flush(platform::Reader& group, platform::Reader& patch, platform::Writer& out);

 private:
  struct Overlay {
    int64_t at;  // in the copy
    int64_t bytes;
    int64_t patch_at;
  };
  static constexpr size_t kMostOverlays = 8;
  Failure overlay_piece(platform::Reader& patch, platform::Writer& out, int64_t done, int64_t piece, size_t at,
                        size_t& next) const;

  int64_t bytes_ = 0;
  Overlay overlays_[kMostOverlays];
  size_t overlay_count_ = 0;
};

// The copy goes a buffer of the output at a time, held there until the
// overlays' bytes inside it are in place; the patch stream stands where it
// stood after.
Failure PendingCopy::flush(platform::Reader& group, platform::Reader& patch, platform::Writer& out) {
  const int64_t n = bytes_;
  bytes_ = 0;
  if (overlay_count_ == 0) return n > 0 ? copy_pixels(group, File::kGroup, out, n) : Failure();
  const int64_t resume = patch.tell();
  out.hold(true);
  Failure failure;
  size_t next = 0;
  for (int64_t done = 0; done < n && failure.ok();) {
    size_t at, room;
    if (!out.room(at, room).ok()) break;
    const int64_t piece = std::min<int64_t>(static_cast<int64_t>(room), n - done);
    failure = copy_pixels(group, File::kGroup, out, piece);
    if (failure.ok() && !out.failed()) failure = overlay_piece(patch, out, done, piece, at, next);
    done += piece;
  }
  overlay_count_ = 0;
  // A failed write sticks in `out`, for the caller to see.
  out.hold(false);
  if (failure.ok()) patch.seek_to(resume);
  return failure;
}

// The overlays' bytes inside bytes `done` to `done + piece` of the copy,
// which the output's buffer holds from `at` on; `next` is the first overlay
// not yet wholly in place.
Failure PendingCopy::overlay_piece(platform::Reader& patch, platform::Writer& out, int64_t done, int64_t piece,
                                   size_t at, size_t& next) const {
  for (; next < overlay_count_ && overlays_[next].at < done + piece; ++next) {
    const Overlay& o = overlays_[next];
    const int64_t from = std::max(o.at, done);
    const int64_t to = std::min(o.at + o.bytes, done + piece);
    patch.seek_to(o.patch_at + (from - o.at));
    if (!patch.copy_over(out, at + static_cast<size_t>(from - done), static_cast<size_t>(to - from)).ok()) {
      return Failure::read_failed(File::kPatch, patch.status());
    }
    // One that goes on into the next piece is not done yet.
    if (to < o.at + o.bytes) break;
  }
  return Failure();
}

void set_slot(SlotTable& slots, size_t i, const SlotRecord& record) {
  slots.source_widths.set(i, record.width);
  slots.source_heights.set(i, record.height);
  slots.source_attributes.set(i, record.attribute);
}

// Writes slot i of the rebuilt file from its record: the copy's pixel bytes
// for token 0 (added to `pending`), the patch's for token 1.  An invalid
// token (the end of the patch where one is due among them) sets
// `invalid_token` and writes nothing.
// The copy's columns become the rebuilt file's as the records are applied
// (slot i's only once the cursor has read them): a slot of token 0 keeps
// the copy's sizes and attribute word, a changed slot takes its record's.
Failure apply_slot(SlotTable& slots, size_t i, const Slot& slot, platform::Reader& group, platform::Reader& patch,
                   platform::Writer& out, PendingCopy& pending, bool& invalid_token) {
  // A record that the patch ends inside fails its stream for good, and the
  // overlays' bytes still to come are in it: they go first.
  if (patch.size() - patch.tell() < static_cast<int64_t>(kChangedRecordHeadSize)) {
    if (Failure f = pending.flush(group, patch, out); !f.ok()) return f;
  }
  SlotRecord record;
  FormatStatus decoded = read_slot_record(patch, record);
  const int64_t source_bytes = pixel_bytes(slot.source_width, slot.source_height);
  if (decoded.ok() && record.token == kTokenSame) {
    pending.add(source_bytes);
    return Failure();
  }
  // A changed slot whose bytes the patch has, as many as the copy's.
  if (decoded.ok() && source_bytes > 0 && pixel_bytes(record.width, record.height) == source_bytes &&
      source_bytes <= patch.size() - patch.tell() && pending.overlay(source_bytes, patch.tell())) {
    set_slot(slots, i, record);
    return skip_pixels(patch, File::kPatch, source_bytes);
  }
  if (Failure f = pending.flush(group, patch, out); !f.ok()) return f;
  // A write that failed ends the loop before this record, as it would have
  // had the bytes been written one slot at a time.
  if (out.failed()) return Failure();
  if (decoded.field() == Field::kRecordToken && !read_failed_behind(decoded, patch.status())) {
    invalid_token = true;
    return Failure();
  }
  if (!decoded.ok()) return check_record(File::kPatch, decoded, patch);
  set_slot(slots, i, record);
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
    const size_t same = same_records(patch, slots.count - i);
    pending.add(cursor.source_bytes(i, same));
    i += same;
    if (i == slots.count) break;
    if (Failure f = apply_slot(slots, i, cursor.get(i), source.group, patch, out, pending, warned); !f.ok()) return f;
    if (warned) {
      session.out.line(kInvalidTokenLine);
      empty_slots_from(slots, i);
      break;
    }
  }
  if (Failure f = pending.flush(source.group, patch, out); !f.ok()) return f;
  patch.close();
  if (!write_final_tables(output, slots)) return Failure::output(File::kArt, output.failure());
  session.out.line(kCompleteLine);
  return Failure();
}

}  // namespace tilefix
