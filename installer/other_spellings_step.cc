// Where names may have letter case, the copies take the step; it does
// nothing under rules whose names have none.
#include "installer/other_spellings.h"

namespace installer {

OtherSpellingsStep* const kOtherSpellingsStep = &back_up_other_spellings;

}  // namespace installer
