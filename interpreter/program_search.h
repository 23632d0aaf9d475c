// Where the interpreter finds the program that a command names.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace interpreter {

// Offers `start` the files that `name` may mean, in `files`, in the order of
// the search, until it takes one (returns true): a name with a directory part
// is looked for in that directory only; otherwise the current directory
// first, then each entry of `path_value` (split at the host's list separator,
// empty entries skipped).  In each place the name as given, then with ".COM",
// then with ".EXE", ignoring letter case; only executable regular files are
// offered.  Returns whether one was taken.
bool find_program(platform::FileSystem& files, const std::string& name, const std::string& path_value,
                  const std::function<bool(const std::string& path)>& start);

}  // namespace interpreter
