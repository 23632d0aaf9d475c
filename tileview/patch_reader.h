// Reading a patch against the group file it was made from: the slots of the
// group file's copy, and those that applying the patch rebuilds, as the tool
// rebuilds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tileview/group_reader.h"
#include "tileview/problem.h"
#include "tileview/tiles.h"

namespace tileview {

struct PatchedArt {
  std::string label;  // the patch as the user named it
  int16_t tile_file_num = 0;
  TileFile before;             // the group file's copy of TILESnnn.ART
  TileFile after;              // what applying the patch rebuilds
  std::vector<bool> recorded;  // per slot: the patch holds the slot whole (token 1)
};

// Whether `bytes` (the start of a file) begin as a patch does.
bool looks_like_patch(const uint8_t* bytes, size_t size);

// Reads the patch `name` and, from `group`, the copy of the ART file whose
// tile file number its header gives.  An invalid token is a problem here,
// not the warning it is to the tool: the patch is damaged, and a sheet
// of what it does would show less than it holds.  Bytes after the last
// record are not looked at.
bool read_patch(platform::FileSystem& files, const std::string& name, GroupFile& group, PatchedArt& patched,
                Problem& problem);

}  // namespace tileview
