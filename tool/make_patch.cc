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
  // A slot a run's comparison has already found to differ: it is not
  // compared again.
  size_t differs = static_cast<size_t>(-1);
};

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

// Writes slot i of the modified file whole, and moves the group file past
// the copy's slot.
Failure write_changed_slot(const Slot& slot, platform::Reader& group, platform::Reader& modified,
                           platform::Writer& patch) {
  SlotRecord record;
  record.token = kTokenChanged;
  record.width = slot.target_width;
  record.height = slot.target_height;
  record.attribute = slot.target_attribute;
  uint8_t head[kChangedRecordHeadSize];
  patch.write(head, record.encode_to(head));
  if (Failure f = copy_pixels(modified, File::kArt, patch, pixel_bytes(record.width, record.height)); !f.ok()) return f;
  return skip_pixels(group, File::kGroup, pixel_bytes(slot.source_width, slot.source_height));
}

// A slot's pixel bytes fit 31 bits, and so do a run's: slots join a run
// only below its most bytes.
int32_t source_bytes(const Slot& slot) { return static_cast<int32_t>(pixel_bytes(slot.source_width, slot.source_height)); }

// The records of n slots the same.
void write_same(platform::Writer& patch, size_t n, Tally& tally) {
  uint8_t tokens[32];
  for (uint8_t& token : tokens) token = kTokenSame;
  tally.same += static_cast<int>(n);
  for (size_t left = n; left > 0;) {
    size_t part = left < sizeof tokens ? left : sizeof tokens;
    patch.write(tokens, part);
    left -= part;
  }
}

// The most pixel bytes of a run of slots compared at once: about a DOS
// stream's larger block.  Slots of the same tables in both files lie one
// after the other in both, so their bytes compare in one go; more at once
// would read again more of the slots before a difference.  And the most
// slots of a run.
constexpr int32_t kRunBytes = 60 * 1024;
constexpr size_t kRunSlots = 64;

// Makes the records of the slots from `next` on, and moves `next` past
// them: token 0 for slots whose sizes, attribute word and pixel bytes are
// the copy's, else the slot whole, so that applying the patch gives back
// every part of the modified slot.  The slots of a run whose tables agree
// are compared in one go: those wholly before the first difference found
// are the same, and the slot that holds it is compared alone.
Failure make_slots(SlotCursor& slots, size_t count, size_t& next, platform::Reader& group, platform::Reader& modified,
                   platform::Writer& patch, Tally& tally) {
  const Slot slot = slots.get(next);
  // A run of small slots stays below a stream's own block, which the slots
  // compared one by one would not have traded for a larger one either:
  // beside a table of 32,767 slots DOS has little memory left.
  const int32_t most = source_bytes(slot) < static_cast<int32_t>(platform::kStreamBlockSize)
                           ? static_cast<int32_t>(platform::kStreamBlockSize)
                           : kRunBytes;
  size_t n = 0;
  int32_t bytes = 0;
  for (int32_t size; next != tally.differs && n < kRunSlots && next + n < count &&
                     (size = slots.agreeing_bytes(next + n)) >= 0;) {
    if (n > 0 && size >= most - bytes) break;
    ++n;
    bytes += size;
  }
  while (n > 0) {
    const int64_t group_at = group.tell();
    const int64_t modified_at = modified.tell();
    platform::Comparison c = platform::compare_streams(group, modified, bytes);
    if (c == platform::Comparison::kFailed) {
      if (!group.status().ok()) return Failure::read_failed(File::kGroup, group.status());
      return Failure::read_failed(File::kArt, modified.status());
    }
    if (c == platform::Comparison::kSame) break;
    // Both streams stand where the bytes compared the same end.
    const auto same = static_cast<int32_t>(group.tell() - group_at);
    int32_t at = 0;
    int32_t size = 0;
    size_t k = 0;
    for (; k < n && at + (size = source_bytes(slots.get(next + k))) <= same; ++k) at += size;
    group.seek_to(group_at + at);
    modified.seek_to(modified_at + at);
    // The bytes found the same may stop up to 3 short of the difference; a
    // slot that holds those 4 bytes whole differs.
    if (k < n && at + size - same >= 4) {
      tally.differs = next + k;
      n = k;
      break;
    }
    if (k > 0) {
      n = k;
      break;
    }
    // The first slot alone, once; then it differs.
    n = n > 1 ? 1 : 0;
    bytes = source_bytes(slot);
  }
  if (n > 0) {
    write_same(patch, n, tally);
    next += n;
    return Failure();
  }
  ++next;
  ++tally.changed;
  return write_changed_slot(slot, group, modified, patch);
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

  OutputFile patch(session);
  if (!patch.create(patch_file_name(session.tile_file_num))) return Failure::output(File::kPatch, patch.failure());
  write_patch_header(patch.writer(), session.tile_file_num, slots, header.tile_total);
  Tally tally;
  SlotCursor cursor(slots);
  for (size_t i = 0; i < slots.count && !patch.writer().failed();) {
    if (Failure f = make_slots(cursor, slots.count, i, source.group, modified, patch.writer(), tally); !f.ok()) {
      return f;
    }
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
