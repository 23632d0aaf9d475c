// Where the interpreter finds the program that a command names.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace interpreter {

// The file that `name` means, in `files`: a name with a directory part is
// looked for in that directory only; otherwise the current directory first,
// then each entry of `path_value` (split at the host's list separator, empty
// entries skipped).  In each place the name as given, then with ".COM", then
// with ".EXE", ignoring letter case; the first executable regular file wins.
// nullopt when there is none.
std::optional<std::string> find_program(platform::FileSystem& files, const std::string& name,
                                        const std::string& path_value);

}  // namespace interpreter
