// After a copy replaced a file: the other spellings of its name in its
// directory, where names have letter case, each moved to a backup name of
// its own (copy_with_backups.cc).  The copies reach the step through
// kOtherSpellingsStep, which each host's build defines in a file of its own
// (other_spellings.cc; other_spellings_step_dos.cc, none): DOS's file
// system ignores letter case, and its one 64 KiB segment has no room for
// code that would never run there.
#pragma once

#include <string>

#include "installer/install_record.h"
#include "installer/outcome.h"
#include "installer/text_output.h"
#include "platform/file_system.h"
#include "platform/host_rules.h"

namespace installer {

Outcome back_up_other_spellings(platform::FileSystem& files, const platform::HostRules& rules, TextOutput& out,
                                const std::string& destination, InstallRecord* record);

using OtherSpellingsStep = decltype(back_up_other_spellings);
extern OtherSpellingsStep* const kOtherSpellingsStep;

}  // namespace installer
