// errno values as the host layer's categories; the mapping is made here and
// nowhere else.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace platform {

Code code_from_errno(int err);

// The failure of `op` on `name` with errno value `err`.
Status posix_failure(Op op, std::string_view name, int err);

}  // namespace platform
