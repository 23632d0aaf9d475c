// The /make action: compares the modified ART file in the working directory
// with the group file's copy and writes the differing slots as a patch file.
#pragma once

#include "tool/failure.h"
#include "tool/session.h"
#include "tool/source_art.h"

namespace tilefix {

// Prints the action's lines up to its last, which is the run's: the summary
// when it succeeds, else the failure's line (messages.cc).
Failure make_patch(Session& session, SourceArt& source);

}  // namespace tilefix
