// The host's services as one bundle, for the programs' runs to take as a
// parameter: the real host in the programs, doubles in the tests.
#pragma once

#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "platform/host_rules.h"
#include "platform/programs.h"

namespace platform {

struct Host {
  FileSystem& files;
  DirectorySearch& search;
  Programs& programs;
  HostRules rules;
};

}  // namespace platform
