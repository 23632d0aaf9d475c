// One file copied byte for byte, and the test for a readable file, over the
// host layer.
#pragma once

#include <string>

#include "installer/dos.h"

// What the copy does with a file that is already at the destination: `replace`
// empties it (the caller has saved it); `keep` refuses to touch it, because
// the caller found nothing there, and a file it did not see was not saved.
enum class Existing { keep, replace };

// Copies `source` to `destination` (created anew) with the source's stamp and
// execute bits.  Returns only when the whole copy succeeded; otherwise throws
// RuntimeErrorExit with the failed call's code and that call's fixed place.
void copy_file(dos::Files& files, const std::string& source, const std::string& destination,
               Existing existing);

// True when `name` can be opened for reading and closed again.  Never throws.
bool file_exists(dos::Files& files, const std::string& name);
