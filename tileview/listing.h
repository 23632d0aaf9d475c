// The text of `tileview list`: for each ART file a heading, then one line
// per slot with its tile number, its sizes and its attribute word taken
// apart; for a patch, each slot also says whether it is the same as the
// group file's copy or changed, and what changed.
#pragma once

#include <string>
#include <vector>

#include "tileview/inputs.h"

namespace tileview {

// The lines of every input in turn, a blank line between two ART files.
std::vector<std::string> list_lines(const std::vector<Input>& inputs);

}  // namespace tileview
