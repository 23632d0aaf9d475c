/*
 * Ends the hold on a temporary; the cleared name makes a later drop do nothing.
 */
#include "platform/whole_file.h"

#include "platform/temporaries.h"

namespace platform {

void WholeFile::end(bool remove) {
  if (remove && !name_.empty()) files_.remove(name_);
  name_.clear();
}

void WholeFile::disown() {
  forget_temporary(name_);
  name_.clear();
}

}  // namespace platform
