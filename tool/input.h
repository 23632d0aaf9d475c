// Reading the tool's inputs: records decoded from the bytes there are of
// them, the slot tables, and pixel bytes passed on or over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"
#include "tool/failure.h"
#include "tool/slot_table.h"

namespace tilefix {

// Nothing when `decoded` is ok, else the failure of `file` as read by `in`.
Failure check_record(File file, const FormatStatus& decoded, const platform::Reader& in);

// Reads the three tables of an ART file (widths, heights, attributes; an
// entry per slot each) into `widths`, `heights` and `attributes`, columns of
// `slots`.
Failure read_tables(platform::Reader& in, File file, SlotTable& slots, Column<int16_t>& widths,
                    Column<int16_t>& heights, Column<uint32_t>& attributes);

// Writes the three tables of an ART file from columns of `slots`.
void write_tables(platform::Writer& out, const SlotTable& slots, const Column<int16_t>& widths,
                  const Column<int16_t>& heights, const Column<uint32_t>& attributes);

// Copies n pixel bytes of `in` to `out`, or moves `in` past them.  A failure
// of `out` is left to the writer, whose status the caller checks.
Failure copy_pixels(platform::Reader& in, File file, platform::Writer& out, int64_t n);
Failure skip_pixels(platform::Reader& in, File file, int64_t n);

}  // namespace tilefix
