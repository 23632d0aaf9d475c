// One file copied byte for byte as the installer copies, with DOS's rules
// for the file it makes, over any FileSystem.
#pragma once

#include <string>

#include "installer/outcome.h"
#include "platform/file_system.h"

namespace installer {

// What the copy does with a file that is already at the destination: `replace`
// empties it (the caller has saved it); `keep` refuses to touch it, because
// the caller found nothing there, and a file it did not see was not saved.
enum class Existing { keep, replace };

// The destination file for writing, as DOS makes it, carrying `execute_bits`
// (a subset of 0111) and nothing else of a mode's special bits.  With
// `replace`, an existing entry that is no regular file, or that is read-only,
// is refused with kAccessDenied whoever asks (root could write it), and an
// emptied file keeps its permission bits but takes the new execute bits.
// With `keep`, the file is made only where no entry of that name, in any
// letter case, exists (kExists; kAccessDenied for a directory).
platform::Status open_destination(platform::FileSystem& files, const std::string& name, unsigned execute_bits,
                                  Existing existing, platform::FilePtr& file);

// Copies `source` to `destination` with the source's stamp and execute bits.
// A failed call ends the run: the outcome has the call's DOS code and the
// place of its check.
Outcome copy_file(platform::FileSystem& files, const std::string& source, const std::string& destination,
                  Existing existing);

// True when `name` can be opened for reading and closed again.
bool file_exists(platform::FileSystem& files, const std::string& name);

}  // namespace installer
