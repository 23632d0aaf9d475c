// What the copies (copy_with_backups.cc) and the step after them
// (other_spellings.cc) share: the naming of backups.  `separator` is the
// host's directory separator.
#pragma once

#include <string>

#include "installer/install_record.h"
#include "installer/outcome.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace installer {

// The status of a run that stops because a file has no backup name left.
inline constexpr int kBackupsUsedUpStatus = 1;
// The place that the run-time error report gives when a backup cannot be
// given its name.
inline constexpr Place kNameBackup{0x0001, 0x0BA7};

// link_new or rename_new: they make a name only where there is none.
using NameNew = platform::Status (platform::FileSystem::*)(const std::string& from, const std::string& to);

// The copies' own first_untaken and name_backup (copy_with_backups.cc), for
// the step after them, in a file of its own that DOS's build leaves out.
namespace backups {

unsigned first_untaken(platform::FileSystem& files, char separator, const std::string& destination);
platform::Status name_backup(platform::FileSystem& files, char separator, NameNew name_new, const std::string& from,
                             const std::string& destination, unsigned number, std::string& backup,
                             InstallRecord* record, bool& refused);

}  // namespace backups

}  // namespace installer
