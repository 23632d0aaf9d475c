// Where names may have letter case (POSIX; the model of DOS's runs takes it
// too, and its rules make it do nothing).
#include "installer/other_spellings.h"

#include <vector>

#include "installer/backup_name.h"
#include "installer/backup_steps.h"
#include "installer/dos_error_code.h"
#include "installer/texts.h"
#include "installer/transient_code.h"
#include "platform/text.h"

namespace installer {

namespace {

using platform::FileSystem;
using platform::HostRules;
using platform::Status;
using backups::first_untaken;
using backups::name_backup;

KIT_TRANSIENT
void write_line(TextOutput& out, const std::string& line) {
  out.write_text(line);
  out.write_line_end();
}

}  // namespace

// The other spellings of `destination`'s name in its directory, where names
// have letter case: a program that looks the name up may open one of them
// instead of the copy (the exact spelling it asks for comes first), so each
// one that is no directory is moved to a backup name of its own, and said so.
// The copy is told by its device and inode; a look that fails leaves the
// spellings as they are.
KIT_TRANSIENT
Outcome back_up_other_spellings(FileSystem& files, const HostRules& rules, TextOutput& out,
                                const std::string& destination, InstallRecord* record) {
  if (!rules.names_have_case) return Outcome::go_on();
  const PathParts parts = split_path(destination, rules.directory_separator);
  const std::string name = parts.name + parts.extension;
  platform::FileInfo copy;
  std::vector<std::string> names;
  if (!files.stat_entry(destination, copy).ok() || !files.list(parts.directory, names).ok()) {
    return Outcome::go_on();
  }
  for (const std::string& other : names) {
    if (other == name || !platform::equal_ignoring_case(other, name)) continue;
    const std::string variant = parts.directory + other;
    platform::FileInfo info;
    // A directory is no file that a program reads for the copy.
    if (!files.stat_entry(variant, info).ok() || info.same_file(copy) || info.kind == platform::EntryKind::kDirectory) {
      continue;
    }
    std::string backup;
    bool refused = false;
    Status named = name_backup(files, rules.directory_separator, &FileSystem::rename_new, variant, variant,
                               first_untaken(files, rules.directory_separator, variant), backup, record, refused);
    if (refused) return record->stopped();
    if (!named.ok()) return Outcome::runtime_error(dos_error_code(named), kNameBackup);
    if (backup.empty()) {
      write_line(out, texts::no_backup_left(variant));
      return Outcome::exit(kBackupsUsedUpStatus);
    }
    write_line(out, texts::backed_up(variant, backup));
  }
  return Outcome::go_on();
}

OtherSpellingsStep* const kOtherSpellingsStep = &back_up_other_spellings;

}  // namespace installer
