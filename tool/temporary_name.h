// The names of the temporaries that outputs are written into before they
// take the target's place (output_file.h).
#pragma once

#include <cstdint>
#include <string>

namespace tilefix {

// The name of attempt `serial` (0, 1, ...) of process `process_id` to make a
// temporary for `target`, in the same directory.  Each host's main picks
// one of the two below, so that a program holds only its own.
using TemporaryName = std::string(const std::string& target, int64_t process_id, int serial);

// On a host of long names, ".NAME.tmpPID-N": hidden, and telling at a glance
// what it would have become.
std::string long_temporary_name(const std::string& target, int64_t process_id, int serial);
// On DOS, an 8.3 name "TILnnnnn.TMP": the five digits are the last three of
// the process number and two of the attempt, and a name already taken (a
// temporary that a power cut left) makes the caller try the next.
std::string short_temporary_name(const std::string& target, int64_t process_id, int serial);

}  // namespace tilefix
