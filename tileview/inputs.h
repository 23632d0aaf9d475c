// The files named on the command line, each told by its first bytes (an ART
// file, a group file or a patch) and read whole before anything is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tileview/palette.h"
#include "tileview/patch_reader.h"
#include "tileview/problem.h"
#include "tileview/tiles.h"

namespace tileview {

enum class InputKind { kArt, kGroup, kPatch };

struct Input {
  InputKind kind = InputKind::kArt;
  std::string label;               // as the user named it
  std::vector<TileFile> arts;      // an ART file: itself; a group file: the ART entries chosen
  PatchedArt patch;                // a patch
  std::string group_label;         // a group file, or the one a patch is read against
  std::optional<Palette> palette;  // that group file's, when asked for and there
};

struct InputOptions {
  // The group file a patch is read against; without it, duke3d.grp in the
  // patch's directory, found as the tool finds it, ignoring letter case.
  std::optional<std::string> group;
  // Of a group file, only this entry (ignoring letter case); otherwise every
  // entry whose name ends in ".ART".
  std::optional<std::string> art;
  // Whether to read the PALETTE.DAT of the group files.
  bool palette = false;
};

bool load_input(platform::FileSystem& files, const std::string& name, const InputOptions& options, Input& input,
                Problem& problem);

// The palette of group file `name`: its PALETTE.DAT, or nothing without one.
bool load_palette(platform::FileSystem& files, const std::string& name, std::optional<Palette>& palette,
                  Problem& problem);

}  // namespace tileview
