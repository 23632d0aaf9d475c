#include "tool/input.h"

#include <algorithm>
#include <cstring>

namespace tilefix {

namespace {

// The tables pass through a small buffer a part at a time: those of 32767
// slots take 256 KiB, far more than a DOS program's segment has room for.
constexpr size_t kTablePartBytes = 512;

// A table of `count` entries, little endian, as every file of the game
// stores them.
Failure read_column(platform::Reader& in, File file, ColumnValues& column, size_t count) {
  const size_t per_part = kTablePartBytes / column.width();
  uint8_t bytes[kTablePartBytes];
  for (size_t first = 0; first < count; first += per_part) {
    size_t n = std::min(per_part, count - first);
    if (platform::Status s = in.read_exact(bytes, n * column.width()); !s.ok()) return Failure::read_failed(file, s);
    column.set_bytes(first, n, bytes);
  }
  return Failure();
}

void write_column(platform::Writer& out, const ColumnValues& column, size_t count) {
  const size_t per_part = kTablePartBytes / column.width();
  uint8_t bytes[kTablePartBytes];
  for (size_t first = 0; first < count; first += per_part) {
    size_t n = std::min(per_part, count - first);
    column.get_bytes(first, n, bytes);
    out.write(bytes, n * column.width());
  }
}

}  // namespace

Failure check_record(File file, const FormatStatus& decoded, const platform::Reader& in) {
  if (decoded.ok()) return Failure();
  return Failure::bad_record(file, decoded, in.status());
}

Failure read_tables(platform::Reader& in, File file, SlotTable& slots, Column<int16_t>& widths,
                    Column<int16_t>& heights, Column<uint32_t>& attributes) {
  if (Failure f = read_column(in, file, widths.values(), slots.count); !f.ok()) return f;
  if (Failure f = read_column(in, file, heights.values(), slots.count); !f.ok()) return f;
  return read_column(in, file, attributes.values(), slots.count);
}

void write_tables(platform::Writer& out, const SlotTable& slots, const Column<int16_t>& widths,
                  const Column<int16_t>& heights, const Column<uint32_t>& attributes) {
  write_column(out, widths.values(), slots.count);
  write_column(out, heights.values(), slots.count);
  write_column(out, attributes.values(), slots.count);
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
