// What the steps of one run share.
#pragma once

#include <cstdint>

#include "platform/file_system.h"
#include "tool/line_sink.h"
#include "tool/temporary_listener.h"

namespace tilefix {

struct Session {
  // Names used exactly as given: the temporaries, which the tool names itself.
  platform::FileSystem& as_spelled;
  // Names under the kit's letter-case rules (case_folding.h): the inputs,
  // found whatever their letter case.
  platform::FileSystem& any_case;
  int16_t tile_file_num;
  // The number of this process, which keeps the names of temporaries apart
  // from those of another run in the same directory.
  int64_t process_id;
  LineSink& out;
  // Told of each temporary; none when the host needs no telling.
  TemporaryListener* temporaries = nullptr;
};

}  // namespace tilefix
