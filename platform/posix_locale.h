// What the locale set with setlocale(LC_CTYPE, "") says of the terminal's
// characters, for the programs that show outside text on one.
#pragma once

namespace platform {

// Whether the character set of the locale in force is UTF-8.
bool locale_is_utf8();

}  // namespace platform
