// One file copied byte for byte as the installer copies, with DOS's rules
// for the file it makes, over any FileSystem.  No file is ever written in
// place: the copy is written whole under a temporary name in the directory
// where it goes (platform/whole_file.h), given its stamp and permission
// bits, and only then renamed to its name.  A failure at any point, or a signal, thus leaves the file
// that was there under its name byte for byte, and no partial file under any
// name but the temporary's (which goes too, unless the process is killed).
#pragma once

#include <string>

#include "installer/install_record.h"
#include "installer/outcome.h"
#include "platform/file_system.h"
#include "platform/whole_file.h"

namespace installer {

// What the copy does with a file that is already at the destination: `replace`
// replaces it (the caller has saved it); `keep` refuses to touch it, because
// the caller found nothing there, and a file it did not see was not saved.
enum class Existing { keep, replace };

// A replacing copy's account of the file it replaces: `saved` is the file
// that the caller's backup holds, as stat_entry saw it (its device and inode
// tell it); `displaced` receives the temporary name under which the copy
// left what it found at the destination instead (a file that another
// program saved there after the backup), for the caller to keep, and stays
// empty when what the copy replaced was the saved file.
struct Replacing {
  platform::FileInfo saved;
  std::string displaced;
};

// Copies `source` to `destination` with the source's stamp and execute bits
// (nothing else of a mode's special bits).  With `replace`, an existing entry
// that is no regular file, or that is read-only, is refused with
// kAccessDenied whoever asks (root could write it); otherwise the new file
// takes the replaced file's read and write bits with the new execute bits,
// and the rename replaces the entry itself: a link goes and what it pointed
// to stays, other names of a hard-linked file keep the old content.  What
// the rename takes the place of is removed only when it is `replacing`'s
// saved file (where the host can tell: FileSystem::replace_saved).  With
// `keep`, the copy goes only where no entry of that name, in any letter case,
// exists (kExists; kAccessDenied for a directory), as checked before the copy
// and again by a rename that replaces nothing; `replacing` is not used.  A
// failed call ends the run: the outcome has the call's DOS code and the
// place of its check.  `record`, if given, is told of the temporary before
// anything is written to it; when it refuses, the temporary goes again and
// the run ends as the record says.
Outcome copy_file(platform::FileSystem& files, const std::string& source, const std::string& destination,
                  Existing existing, Replacing& replacing, InstallRecord* record = nullptr);

// A complete copy of `source`, with its stamp and its permission bits (never
// wider: the owner's reading alone when they cannot be read), in
// `temporary`, made beside `beside`; for a backup to be given its name by
// the rename that replaces nothing (WholeFile::rename_new).  A failed call
// ends the run as in copy_file, and leaves no temporary.
Outcome copy_to_temporary(platform::FileSystem& files, const std::string& source, const std::string& beside,
                          platform::WholeFile& temporary, InstallRecord* record = nullptr);

// True when `name` can be opened for reading and closed again.
bool file_exists(platform::FileSystem& files, const std::string& name);

}  // namespace installer
