// Names and text at the edge of Win32: the kit holds UTF-8 everywhere, and
// the wide calls take UTF-16.  A name that is no valid UTF-8 (or UTF-16 on
// the way back) is converted with U+FFFD in place of what is broken, so that
// it names nothing that exists rather than another file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace platform
