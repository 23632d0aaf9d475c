#include "tool/apply_patch.h"

#include <string>

#include "tool/output_file.h"
#include "tool/patch_format.h"

namespace tilefix {

int apply_patch(FileOps& files, int16_t tile_file_num, SourceArt& source, LineSink& out) {
  SlotTable& slots = source.slots;
  Reader& group = source.group;

  std::string patch_label = format("tiles%03d.dff", tile_file_num);
  std::string patch_name = input_name(files, patch_label);
  Reader patch;
  PatchHeader header;
  if (!read_patch_header(files, patch_name, patch_label, tile_file_num, source.slot_count, patch, header, out)) {
    return 1;
  }

  std::string art_name = format("TILES%03d.ART", tile_file_num);
  OutputFile output(files);
  if (!output.create(art_name)) {
    output.report_failure(art_name, out);
    return 1;
  }
  out.line(format("Creating patched %s...", art_name.c_str()));

  Writer& writer = output.writer();
  ArtHeader art;
  art.version = kArtVersion;
  art.tile_total = header.tile_total;
  art.first_tile = source.first_tile;
  art.last_tile = source.last_tile;
  uint8_t art_header[kArtHeaderSize];
  encode_art_header(art, art_header);
  writer.write(art_header, sizeof art_header);
  // The final sizes of a changed slot are known only once its record has been
  // read, after this place in the output; the tables are written again at the end.
  write_tables(writer, slots.target_widths, slots.target_heights, slots.attributes);

  int status = 0;
  for (int i = 0; i < source.slot_count && !writer.failed(); ++i) {
    SlotRecord record;
    RecordRead r = read_slot_record(patch, record);
    if (r == RecordRead::kSame) {
      slots.target_widths[i] = slots.source_widths[i];
      slots.target_heights[i] = slots.source_heights[i];
      if (!group.copy_to(writer, pixel_bytes(slots.source_widths[i], slots.source_heights[i])) &&
          group.state() != StreamState::kOk) {
        report_input_failure(group, out);
        return 1;
      }
    } else if (r == RecordRead::kChanged) {
      slots.target_widths[i] = record.width;
      slots.target_heights[i] = record.height;
      slots.attributes[i] = record.attribute;
      if (!patch.copy_to(writer, pixel_bytes(record.width, record.height)) && patch.state() != StreamState::kOk) {
        report_input_failure(patch, out);
        return 1;
      }
      if (!group.skip(pixel_bytes(slots.source_widths[i], slots.source_heights[i]))) {
        report_input_failure(group, out);
        return 1;
      }
    } else if (r == RecordRead::kFailed) {
      report_input_failure(patch, out);
      return 1;
    } else {
      out.line("Warning! Invalid token encountered in diff file");
      // The slots from here on have no pixel bytes in the output; sizes of 0
      // keep the rebuilt file a valid ART file.
      for (int k = i; k < source.slot_count; ++k) {
        slots.target_widths[k] = 0;
        slots.target_heights[k] = 0;
      }
      status = 2;
      break;
    }
  }
  patch.close();

  if (!output.reopen_for_update() || !writer.seek_to(kArtHeaderSize) ||
      !write_tables(writer, slots.target_widths, slots.target_heights, slots.attributes) || !output.commit()) {
    output.report_failure(art_name, out);
    return 1;
  }
  out.line("Complete.");
  return status;
}

}  // namespace tilefix
