#include "tool/make_patch.h"

#include "tool/byte_order.h"
#include "tool/output_file.h"
#include "tool/patch_format.h"

namespace tilefix {

int make_patch(FileOps& files, const std::string& art_name, int16_t tile_file_num, SourceArt& source,
               LineSink& out) {
  SlotTable& slots = source.slots;
  Reader& group = source.group;

  Reader modified;
  std::string name = input_name(files, art_name);
  if (!modified.open(files, name, art_name)) {
    group.close();
    out.line(format("Error: couldn't open %s", art_name.c_str()));
    return 1;
  }

  uint8_t header[kArtHeaderSize];
  if (!modified.read_exact(header, 4)) {
    report_input_failure(modified, out);
    return 1;
  }
  if (get_u32(header) != kArtVersion) {
    out.line("Error: invalid input ART file");
    return 1;
  }
  if (!modified.read_exact(header + 4, 4)) {
    report_input_failure(modified, out);
    return 1;
  }
  out.line(format("Comparing %s...", art_name.c_str()));
  if (!modified.read_exact(header + 8, 8)) {
    report_input_failure(modified, out);
    return 1;
  }
  ArtHeader art = decode_art_header(header);
  if (slot_count_of(art.first_tile, art.last_tile) == 0) {
    out.line("Error: invalid input ART file");
    return 1;
  }
  if (art.first_tile != source.first_tile || art.last_tile != source.last_tile) {
    out.line("Unable to make diff: files are too different.");
    return 1;
  }
  if (!read_tables(modified, source.slot_count, slots.target_widths, slots.target_heights, slots.attributes)) {
    report_input_failure(modified, out);
    return 1;
  }

  std::string patch_name = format("tiles%03d.dff", tile_file_num);
  OutputFile patch(files);
  if (!patch.create(patch_name)) {
    patch.report_failure(patch_name, out);
    return 1;
  }
  Writer& writer = patch.writer();
  PatchHeader patch_header;
  patch_header.tile_file_num = tile_file_num;
  patch_header.slot_count = static_cast<int16_t>(source.slot_count);
  patch_header.tile_total = art.tile_total;
  uint8_t patch_header_bytes[kPatchHeaderSize];
  encode_patch_header(patch_header, patch_header_bytes);
  writer.write(patch_header_bytes, sizeof patch_header_bytes);

  int changed_slots = 0;
  int same_slots = 0;
  for (int i = 0; i < source.slot_count && !writer.failed(); ++i) {
    int64_t source_bytes = pixel_bytes(slots.source_widths[i], slots.source_heights[i]);
    bool changed = slots.target_widths[i] != slots.source_widths[i] || slots.target_heights[i] != slots.source_heights[i];
    if (!changed) {
      int64_t group_at = group.tell();
      int64_t modified_at = modified.tell();
      Comparison c = compare_streams(group, modified, source_bytes);
      if (c == Comparison::kFailed) {
        report_input_failure(group.state() != StreamState::kOk ? group : modified, out);
        return 1;
      }
      group.seek_to(group_at);
      modified.seek_to(modified_at);
      changed = c == Comparison::kDifferent;
    }

    if (changed) {
      SlotRecord record;
      record.token = kTokenChanged;
      record.width = slots.target_widths[i];
      record.height = slots.target_heights[i];
      record.attribute = slots.attributes[i];
      uint8_t head[kChangedRecordHeadSize];
      writer.write(head, static_cast<size_t>(encode_slot_record(record, head)));
      if (!modified.copy_to(writer, pixel_bytes(record.width, record.height)) &&
          modified.state() != StreamState::kOk) {
        report_input_failure(modified, out);
        return 1;
      }
      if (!group.skip(source_bytes)) {
        report_input_failure(group, out);
        return 1;
      }
      ++changed_slots;
    } else {
      ++same_slots;
      uint8_t token = kTokenSame;
      writer.write(&token, 1);
      group.skip(source_bytes);
      modified.skip(source_bytes);
    }
  }
  modified.close();
  group.close();
  if (!patch.commit()) {
    patch.report_failure(patch_name, out);
    return 1;
  }

  if (changed_slots == 0) {
    out.line("Complete. The files were identical.");
  } else {
    out.line(format("Complete. There were %d changed slots, and %d slots the same.", changed_slots, same_slots));
  }
  return 0;
}

}  // namespace tilefix
