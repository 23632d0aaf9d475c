#include "tool/input.h"

#include <algorithm>
#include <cstring>

#include "tool/art_format.h"

namespace tilefix {

size_t read_record(platform::Reader& in, uint8_t* bytes, size_t size) {
  size_t got = 0;
  while (got < size) {
    const uint8_t* data;
    size_t available;
    if (!in.fill(&data, &available).ok()) break;
    size_t take = std::min(available, size - got);
    std::memcpy(bytes + got, data, take);
    // Bytes of a window that the file shrank under were none.
    in.advance(take);
    if (!in.status().ok()) break;
    got += take;
  }
  return got;
}

Failure check_record(File file, const FormatStatus& decoded, const platform::Reader& in) {
  if (decoded.ok()) return Failure();
  return Failure::bad_record(file, decoded, in.status());
}

Failure read_tables(platform::Reader& in, File file, SlotTable& slots, Column<int16_t>& widths,
                    Column<int16_t>& heights, Column<uint32_t>& attributes) {
  uint8_t* bytes = slots.file_bytes.data();
  if (platform::Status s = in.read_exact(bytes, slots.count * kTableBytesPerSlot); !s.ok()) {
    return Failure::read_failed(file, s);
  }
  decode_tables(bytes, slots.count, widths.data(), heights.data(), attributes.data());
  return Failure();
}

void write_target_tables(platform::Writer& out, SlotTable& slots) {
  uint8_t* bytes = slots.file_bytes.data();
  encode_tables(slots.target_widths.data(), slots.target_heights.data(), slots.target_attributes.data(), slots.count,
                bytes);
  out.write(bytes, slots.count * kTableBytesPerSlot);
}

Failure copy_pixels(platform::Reader& in, File file, platform::Writer& out, int64_t n) {
  in.copy_to(out, n);
  if (!in.status().ok()) return Failure::read_failed(file, in.status());
  return Failure();
}

Failure skip_pixels(platform::Reader& in, File file, int64_t n) {
  if (platform::Status s = in.skip(n); !s.ok()) return Failure::read_failed(file, s);
  return Failure();
}

}  // namespace tilefix
