// What the steps of one run share.
#pragma once

#include <cstdint>

#include "platform/file_system.h"
#include "platform/status.h"
#include "tool/line_sink.h"

namespace tilefix {

// The entry that an output's name means under the letter-case rules
// (platform::resolve_path); `listing` receives a failure of a directory
// listing that may have hidden a case variant.
using ResolveName = std::string(platform::FileSystem& files, const std::string& name, platform::Status* listing);

struct Session {
  // Names used exactly as given: the outputs, whose spelling the tool finds itself.
  platform::FileSystem& as_spelled;
  // Names under the kit's letter-case rules (case_folding.h): the inputs,
  // found whatever their letter case.
  platform::FileSystem& any_case;
  int16_t tile_file_num;
  LineSink& out;
  // How an output's name is matched to the entries there: under the
  // letter-case rules where names have case, as spelled where the host
  // ignores it.
  ResolveName* resolve;
};

}  // namespace tilefix
