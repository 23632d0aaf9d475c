#include "installer/copy_with_backups.h"

#include "installer/backup_name.h"
#include "installer/copy_file.h"
#include "installer/installer_exit.h"

namespace {

// NAME.000 to NAME.999: the three-digit extensions.
constexpr unsigned kLastBackupNumber = 999;
constexpr int kBackupsUsedUpStatus = 1;

void write_line(TextOutput& out, const std::string& line) {
  out.write_text(line);
  out.write_line_end();
}

bool same_file(dos::Files& files, const std::string& a, const std::string& b) {
  dos::FileIdentity ia, ib;
  return files.get_identity(a, ia) == 0 && files.get_identity(b, ib) == 0 && ia == ib;
}

// The first backup name of `destination` that no readable file holds.
// Stops the run, after saying so, when all of them are taken.
std::string free_backup_name(dos::Files& files, TextOutput& out, const std::string& destination) {
  for (unsigned number = 0; number <= kLastBackupNumber; ++number) {
    std::string candidate = backup_name(destination, number);
    if (!file_exists(files, candidate)) return candidate;
  }
  write_line(out, "  \"" + destination + "\" already exists.  No backup number is left, so it was not replaced.");
  throw InstallerStop{kBackupsUsedUpStatus};
}

}  // namespace

void copy_with_backups(dos::Services& dos, TextOutput& out, const std::string& pattern,
                       const std::string& target) {
  dos::Files& files = dos.files;
  uint8_t attributes = 0;
  if (files.get_attributes(target, attributes) != 0) attributes = 0;
  const bool target_is_directory = (attributes & dos::kDirectory) != 0;

  dos::FindData found;
  if (dos.search.find_first(pattern, dos::kAnyEntry, found) != 0) return;
  do {
    std::string destination = target;
    if (target_is_directory) {
      if (destination.empty() || destination.back() != '/') destination.push_back('/');
      destination += found.name;
    }
    if (file_exists(files, destination)) {
      // Copying a file onto itself would empty it first.
      if (same_file(files, found.name, destination)) {
        write_line(out, "  \"" + destination + "\" is already in place.");
        continue;
      }
      std::string backup = free_backup_name(files, out, destination);
      copy_file(files, destination, backup);
      write_line(out, "  \"" + destination + "\" already exists.  Backed up to \"" + backup + "\".");
    }
    copy_file(files, found.name, destination);
  } while (dos.search.find_next(found) == 0);
}
