// The name that the POSIX and the Win32 hosts give a temporary, beside the
// file that it is to become (create_temporary): ".NAME.tmpPID-N".
#pragma once

#include <string>

namespace platform {

// Whether `entry` (a name in a directory) has that form.
bool is_temporary_name(const std::string& entry);

}  // namespace platform
