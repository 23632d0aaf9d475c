// Reading a group file: its directory, and the entries tileview draws from
// (the ART files, and PALETTE.DAT for the colours).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/stream.h"
#include "tileview/palette.h"
#include "tileview/problem.h"
#include "tileview/tiles.h"

namespace tileview {

struct GroupEntryInfo {
  std::string name;
  uint32_t offset = 0;  // of its contents; 32 bits that wrap, as the game adds them up
  uint32_t size = 0;
};

struct GroupFile {
  std::string label;  // as the user named it
  platform::Reader in;
  std::vector<GroupEntryInfo> entries;
};

// Opens `name` and reads its header and directory.
bool open_group(platform::FileSystem& files, const std::string& name, GroupFile& group, Problem& problem);

// Whether `bytes` (the start of a file) begin as a group file does.
bool looks_like_group(const uint8_t* bytes, size_t size);

// The first entry that `name` names, ignoring letter case; nullptr if none.
const GroupEntryInfo* find_entry(const GroupFile& group, const std::string& name);

// The entries whose names end in ".ART", ignoring letter case, in directory order.
std::vector<const GroupEntryInfo*> art_entries(const GroupFile& group);

// Reads the ART file of `entry`; it is labelled "GROUP: ENTRY".  Like the
// tool, it reads from the entry's offset on through the file, whatever
// size the directory gives the entry.
bool read_group_art(GroupFile& group, const GroupEntryInfo& entry, TileFile& art, Problem& problem);

// The palette of the group's PALETTE.DAT, or nothing when it has none.
bool read_group_palette(GroupFile& group, std::optional<Palette>& palette, Problem& problem);

}  // namespace tileview
