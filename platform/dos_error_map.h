// The error codes of the DOS calls as the host layer's categories; the
// mapping is made here and nowhere else.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace platform {

// DOS error codes the DOS host tells apart.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidDrive = 15;
inline constexpr int kDosNoMoreFiles = 18;
inline constexpr int kDosFileExists = 80;
// The call failed because the critical-error handler answered Fail.
inline constexpr int kDosFailedOnCriticalError = 83;
// A critical error is reported as 150 + the device's error code, as DOS
// programs of the time reported it (150 write-protected, 152 not ready, ...).
inline constexpr int kDosCriticalErrorBase = 150;

Code code_from_dos(int dos_code);

// The failure of `op` on `name` with the code a DOS call returned in AX.  A
// call that failed on a critical error gets 150 + the device's error code.
Status dos_failure(Op op, std::string_view name, int dos_code);

}  // namespace platform
