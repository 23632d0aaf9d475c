/*
 * Moves slot tables and pixel bytes between streams and turns a failed decode or read into a
 * Failure for the file concerned. The tables pass one column at a time, widths, heights, then
 * attributes; reading and writing must keep the same order, since nothing in the bytes marks where
 * a table starts. Read failures are returned at once, while a failed write shows only in the
 * Writer.
 */
#include "tool/input.h"

#include <algorithm>
#include <cstring>

namespace tilefix {

namespace {

// A table of `count` entries, little endian, as every file of the game
// stores them and the column keeps them: its bytes move as they are.
Failure read_column(platform::Reader& in, File file, ColumnValues& column, size_t count) {
  if (platform::Status s = in.read_table(column.table(), column.at(0), count * column.width()); !s.ok()) {
    return Failure::read_failed(file, s);
  }
  return Failure();
}

void write_column(platform::Writer& out, const ColumnValues& column, size_t count) {
  out.write_table(column.table(), column.at(0), count * column.width());
}

}  // namespace

Failure check_record(File file, const FormatStatus& decoded, const platform::Reader& in) {
  if (decoded.ok()) return Failure();
  // The reader's status goes along because a record cut short by a failed read is reported
  // differently from one where the file ended.
  return Failure::bad_record(file, decoded, in.status());
}

Failure read_tables(platform::Reader& in, File file, SlotTable& slots, Column<int16_t>& widths,
                    Column<int16_t>& heights, Column<uint32_t>& attributes) {
  // The first failure ends the reading, so the columns after it are left unread.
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
