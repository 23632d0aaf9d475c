// The group file's copy of the ART file, loaded up to its pixel blocks:
// making and applying both start from it.
#pragma once

#include "formats/art_format.h"
#include "platform/stream.h"
#include "tool/failure.h"
#include "tool/session.h"
#include "tool/slot_table.h"

namespace tilefix {

struct SourceArt {
  platform::Reader group;  // stands at the first pixel byte of slot 0
  ArtHeader header;
  SlotTable slots;  // source sizes and attributes filled
};

// Finds TILESnnn.ART in the group file, checks the copy's header and loads
// its tables; prints the search line once the group file's header is read.
Failure load_source_art(Session& session, SourceArt& art);

}  // namespace tilefix
