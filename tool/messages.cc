/*
 * Turns the result of a run into text for the user; the functions here only build and return
 * strings, and leave the printing to their callers. A failure enters through line_for(), which
 * chooses by its kind and passes the file and the tile file number to the helpers in the unnamed
 * namespace. Those settle which file to name and, for a bad format, whether the cause was a failed
 * read, a short file or a wrong value. No state is kept between calls.
 */
#include "tool/messages.h"

#include "platform/control_characters.h"

#include "platform/text.h"

namespace tilefix {

namespace {

// The patch case leaves the switch for the final return, so a value outside the enumerators also
// gets the patch's name instead of running off the end of the function.
std::string label_of(File file, int16_t tile_file_num) {
  switch (file) {
    case File::kGroup:
      return kGroupFileLabel;
    case File::kArt:
      return art_file_name(tile_file_num);
    case File::kPatch:
      break;
  }
  return patch_file_name(tile_file_num);
}

std::string missing_line(File file, int16_t tile_file_num) {
  switch (file) {
    case File::kGroup:
      return "Error: couldn't find DUKE3D.GRP.";
    case File::kArt:
      return "Error: couldn't open " + art_file_name(tile_file_num);
    case File::kPatch:
      break;
  }
  return "Error: art diff file '" + patch_file_name(tile_file_num) + "' not found.";
}

std::string read_line(const platform::Status& read, const std::string& label) {
  // Only an end of file counts as truncation; every other read status gets the general line below.
  if (read.code() == platform::Code::kEndOfFile) return "Error: " + label + " is truncated.";
  return "Error: couldn't read " + label;
}

// The line for a field that fails its check.  The ART header's lines tell the
// group file's copy from the modified file.
std::string invalid_field_line(Field field, File file, int16_t tile_file_num) {
  switch (field) {
    case Field::kGroupSignature:
      return "Error: Invalid GRP file.";
    case Field::kArtVersion:
    case Field::kArtTileRange:
      return file == File::kGroup ? "Error: invalid art file." : "Error: invalid input ART file";
    case Field::kPatchSignature:
      return "Error: not an art diff file.";
    case Field::kPatchFormatVersion:
      return "Error: unkown format of patch file.";
    case Field::kPatchTileFileNum:
      return "Error: conflicting filenames. (supplied on cmdline: " + art_file_name(tile_file_num) + ")";
    case Field::kPatchSlotCount:
      return "Error: different source ART in GRP from compile.";
    default:
      break;
  }
  // No other field has a check that stops the run (an invalid token is a
  // warning, apply_patch.cc): what is left is a cut-off file.
  return "Error: " + label_of(file, tile_file_num) + " is truncated.";
}

std::string bad_record_line(const Failure& failure, int16_t tile_file_num) {
  std::string label = label_of(failure.file, tile_file_num);
  // The order of these tests matters: a failed read is reported ahead of what the format check
  // made of it, and field() is consulted only once the format status is known to be invalid.
  if (read_failed_behind(failure.format, failure.read)) return "Error: couldn't read " + label;
  if (!failure.format.is_invalid()) return "Error: " + label + " is truncated.";
  return invalid_field_line(failure.format.field(), failure.file, tile_file_num);
}

}  // namespace

// The count is repeated in the header's declaration, so a new line of usage means changing both.
const char* const kUsageLines[5] = {
    "",
    "Usage: TILEFIX tile_file_num [/make | /apply]",
    "",
    "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art",
    "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art",
};

std::string invalid_switch_line(const std::string& lowered_switch, Terminal terminal) {
  if (terminal == Terminal::kNone) return "Invalid switch - '" + lowered_switch + "'";
  return "Invalid switch - '" + controls::shown_safely(lowered_switch, terminal == Terminal::kUtf8) + "'";
}

std::string comparing_line(const std::string& art_name) { return "Comparing " + art_name + "..."; }

std::string creating_line(const std::string& art_name) { return "Creating patched " + art_name + "..."; }

std::string made_line(int changed_slots, int same_slots, bool header_changed) {
  // A changed header alone rules out "identical": with 0 changed slots, 64 the same and
  // header_changed set, the line reports 0 changed slots and 64 the same.
  if (changed_slots == 0 && !header_changed) return "Complete. The files were identical.";
  return "Complete. There were " + platform::decimal(changed_slots) + " changed slots, and " +
         platform::decimal(same_slots) + " slots the same.";
}

std::string line_for(const Failure& failure, int16_t tile_file_num) {
  using Kind = Failure::Kind;
  switch (failure.kind) {
    case Kind::kMissing:
      return missing_line(failure.file, tile_file_num);
    case Kind::kNotInGroup:
      return "Error: " + art_file_name(tile_file_num) + " not found in group file.";
    case Kind::kOutOfMemory:
      return kOutOfMemoryLine;
    case Kind::kTooDifferent:
      return "Unable to make diff: files are too different.";
    case Kind::kRead:
      return read_line(failure.read, label_of(failure.file, tile_file_num));
    case Kind::kFormat:
      return bad_record_line(failure, tile_file_num);
    // A failed rename into place also ends here, so "couldn't create" can follow a temporary that
    // was written in full. For tile file 12 the name is TILES012.ART or tiles012.dff, depending on
    // failure.file.
    case Kind::kNotMade:
      return "Error: couldn't create " + label_of(failure.file, tile_file_num);
    case Kind::kNotWritten:
      return "Error: couldn't write " + label_of(failure.file, tile_file_num);
    // No failure gives an empty string, not a line of success.
    case Kind::kNone:
      break;
  }
  return "";
}

}  // namespace tilefix
