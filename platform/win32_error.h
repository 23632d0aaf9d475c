// Win32 error codes (GetLastError) as the host layer's categories; the
// mapping is made here and nowhere else.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace platform {

Code code_from_win32(unsigned long error);

// The failure of `op` on `name` with Win32 error `error`.
Status win32_failure(Op op, std::string_view name, unsigned long error);

}  // namespace platform
