// Where the host's codes are not DOS's (errno, Win32 errors), the report
// gives the DOS code of the failure's category.
#include "installer/dos_error_code.h"

namespace installer {

int dos_error_code(const platform::Status& status) { return dos_error_code(status.code()); }

}  // namespace installer
