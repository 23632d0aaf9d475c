// On DOS every failure of the host carries DOS's own error code, which the
// report gives as it is.
#include "installer/dos_error_code.h"

namespace installer {

int dos_error_code(const platform::Status& status) {
  if (status.host_code() != 0) return status.host_code();
  return dos_error_code(status.code());
}

}  // namespace installer
