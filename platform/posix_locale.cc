/*
 * Judges the locale by its codeset name from nl_langinfo().
 */
#include "platform/posix_locale.h"

#include <langinfo.h>

#include <cstring>

namespace platform {

bool locale_is_utf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  // The match is exact: "utf8" gives false.
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace platform
