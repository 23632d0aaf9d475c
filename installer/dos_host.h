// The installer's host on DOS, as posix_host.h is on POSIX: DOS's own files,
// its own directory search (its matches, in the directory's order) and
// EXEC, each behind the cut of names to DOS's 79 characters.  DOS ignores
// the letter case of names itself, so nothing here resolves case as the
// POSIX host must.
#pragma once

#include "installer/name_limit.h"
#include "platform/dos_file_system.h"
#include "platform/dos_programs.h"
#include "platform/dos_search.h"
#include "platform/host.h"

namespace installer {

struct DosHost {
  DosHost() = default;
  DosHost(const DosHost&) = delete;
  DosHost& operator=(const DosHost&) = delete;

  platform::DosFileSystem files;
  platform::DosSearch search;
  platform::DosPrograms programs;
  NameLimitHost limited{platform::Host{files, search, programs, platform::kDosRules}, kDosNameLimit};

  platform::Host host() { return limited.host(); }
};

}  // namespace installer
