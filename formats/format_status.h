// What decoding a record of one of the game's files found: nothing wrong, or
// the first field that was wrong, and how.  A record is decoded from the
// bytes that could be read of it, which may be fewer than it needs when the
// file ends early or a read fails; the run tells those two apart by the
// stream's status (messages.cc).
#pragma once

#include <cstdint>

namespace tilefix {

enum class Field : uint8_t {
  kNone,
  // The group file's header and directory.
  kGroupSignature,
  kGroupEntryCount,
  // An ART file's header.
  kArtVersion,
  kArtTileTotal,
  kArtTileRange,  // first and last tile, which give the slot count
  // The patch file's header and records.
  kPatchSignature,
  kPatchFormatVersion,
  kPatchTileFileNum,
  kPatchSlotCount,
  kPatchTileTotal,
  kRecordToken,
  kRecordHead,  // a changed slot's sizes and attribute
};

class FormatStatus {
 public:
  FormatStatus() = default;
  // The input ends inside `field`.
  static FormatStatus cut_off(Field field) { return FormatStatus(field, false, true); }
  // `field` fails its check; `past_end` when it was not all there and the
  // format reads a stand-in value for it.
  static FormatStatus invalid(Field field, bool past_end = false) { return FormatStatus(field, true, past_end); }

  bool ok() const { return field_ == Field::kNone; }
  Field field() const { return field_; }
  bool is_invalid() const { return invalid_; }
  // Whether the verdict rests on bytes that were not there.
  bool past_end() const { return past_end_; }

 private:
  FormatStatus(Field field, bool invalid, bool past_end) : field_(field), invalid_(invalid), past_end_(past_end) {}

  Field field_ = Field::kNone;
  bool invalid_ = false;
  bool past_end_ = false;
};

}  // namespace tilefix
