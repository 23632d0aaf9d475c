// The installer's host on POSIX, in one place for the program, its tests and
// its test driver: names resolved by the letter-case rules, the directory
// search over the same names, and programs started without a shell.
#pragma once

#include "platform/case_folding.h"
#include "platform/directory_search.h"
#include "platform/host.h"
#include "platform/posix_file_system.h"
#include "platform/posix_programs.h"

namespace installer {

struct PosixHost {
  PosixHost() = default;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  platform::PosixFileSystem posix;
  platform::CaseFoldingFileSystem files{posix};
  platform::ListingSearch search{files, platform::kPosixRules};
  // A program's name is resolved against the plain file system: through the
  // folding one, a case variant would pass as the name spelled, which the
  // host's loader then does not find.
  platform::PosixPrograms programs{posix};

  platform::Host host() { return platform::Host{files, search, programs, platform::kPosixRules}; }
};

}  // namespace installer
