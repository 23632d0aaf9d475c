// What the steps of one run share.
#pragma once

#include <cstdint>

#include "platform/file_system.h"
#include "tool/line_sink.h"

namespace tilefix {

struct Session {
  // Names used exactly as given: the outputs, whose spelling the tool finds itself.
  platform::FileSystem& as_spelled;
  // Names under the kit's letter-case rules (case_folding.h): the inputs,
  // found whatever their letter case.
  platform::FileSystem& any_case;
  int16_t tile_file_num;
  LineSink& out;
};

}  // namespace tilefix
