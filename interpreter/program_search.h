// Where the interpreter finds the program that a command names.
#pragma once

#include <optional>
#include <string>

// The file that `name` means: a name with a directory part is looked for in
// that directory only; otherwise the current directory first, then each entry
// of `path_value` (":"-separated, empty entries skipped).  In each place the
// name as given, then with ".COM", then with ".EXE", ignoring letter case; the
// first executable regular file wins.  nullopt when there is none.
std::optional<std::string> find_program(const std::string& name, const std::string& path_value);
