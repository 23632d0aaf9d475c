// The /apply action: rebuilds the ART file in the working directory from the
// group file's copy and the patch file.
#pragma once

#include "tool/failure.h"
#include "tool/session.h"
#include "tool/source_art.h"

namespace tilefix {

// Prints the action's lines up to its last, which is the run's on success;
// `warned` tells whether an invalid token ended the patch's records early.
Failure apply_patch(Session& session, SourceArt& source, bool& warned);

}  // namespace tilefix
