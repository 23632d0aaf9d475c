// DOS's file system ignores letter case: no name has other spellings there.
#include "installer/other_spellings.h"

namespace installer {

OtherSpellingsStep* const kOtherSpellingsStep = nullptr;

}  // namespace installer
