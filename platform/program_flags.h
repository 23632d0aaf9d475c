// The two flags every program of the kit answers on a POSIX host, when they
// come first: --help (the program's help text on standard output) and
// --version (one line).
#pragma once

namespace platform {

// True when argv[1] was one of the two flags and its answer is printed; the
// program then exits with status 0.
bool answer_standard_flag(int argc, char** argv, const char* program, const char* help);

}  // namespace platform
