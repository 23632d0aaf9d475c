/*
 * Turns a file name into a filled Input: the first bytes decide the kind, and the loader for that
 * kind then opens the file afresh and reads it. A group file yields its chosen ART entries, and a
 * patch is read against a group file that is opened before it. Either may also bring a palette
 * when the options ask for one. The first failure ends the load with `problem` set, and the Input
 * may then be partly filled.
 */
#include "tileview/inputs.h"

#include "formats/art_format.h"
#include "formats/file_names.h"
#include "formats/patch_format.h"
#include "platform/case_folding.h"
#include "platform/host_rules.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "tileview/art_reader.h"
#include "tileview/group_reader.h"
#include "tileview/reading.h"

namespace tileview {

namespace {

// Tells the kind of file `name` by its first bytes: a group file and a patch
// by their signatures, an ART file by its version.
bool sniff(platform::FileSystem& files, const std::string& name, InputKind& kind, Problem& problem) {
  platform::Reader in;
  if (platform::Status s = in.open(files, name); !s.ok()) {
    problem = {name, "cannot open it: " + describe(s)};
    return false;
  }
  uint8_t bytes[tilefix::kPatchHeaderSize];
  size_t got = in.read_up_to(bytes, sizeof bytes);
  // A file shorter than the buffer is no error, as it may still be a small ART file; a read that
  // stopped for another reason than the end of the file is.
  if (got < sizeof bytes && in.status().code() != platform::Code::kEndOfFile) {
    problem = {name, "cannot read it: " + describe(in.status())};
    return false;
  }
  if (got == 0) {
    problem = {name, "empty file"};
    return false;
  }
  // Group and patch signatures are tried before the ART version. A file of one to three bytes that
  // matches neither is also passed on as an ART file, which leaves it to read_art to judge.
  tilefix::ArtHeader art;
  if (looks_like_group(bytes, got)) {
    kind = InputKind::kGroup;
  } else if (looks_like_patch(bytes, got)) {
    kind = InputKind::kPatch;
  } else if (art.decode_from(bytes, got).field() != tilefix::Field::kArtVersion || got < 4) {
    kind = InputKind::kArt;
  } else {
    problem = {name, "not an ART file, group file or patch"};
    return false;
  }
  return true;
}

// duke3d.grp in the directory of `patch`, under the letter-case rules (an
// author's tool, for POSIX).
bool group_beside(platform::FileSystem& files, const std::string& patch, std::string& group, Problem& problem) {
  size_t slash = patch.rfind(platform::kPosixRules.directory_separator);
  // "kit/a.dff" gives "kit" and "a.dff" gives the empty string, while "/a.dff" keeps its slash, so
  // that the root is not mistaken for a path without a directory.
  std::string dir = slash == std::string::npos ? "" : patch.substr(0, slash == 0 ? 1 : slash);
  platform::EntryLookup found = platform::look_up_entry(files, dir, tilefix::kGroupFileName);
  if (!found.name) {
    problem = {patch, std::string("no ") + tilefix::kGroupFileName +
                          " beside it to read it against (name the group file with --group)"};
    return false;
  }
  // Joins the name as the directory spells it, which may differ in case from kGroupFileName and is
  // the one that opens on a case-sensitive file system.
  group = platform::join_path(dir, *found.name, platform::kPosixRules.directory_separator);
  return true;
}

bool load_art(platform::FileSystem& files, const std::string& name, Input& input, Problem& problem) {
  platform::Reader in;
  if (platform::Status s = in.open(files, name); !s.ok()) {
    problem = {name, "cannot open it: " + describe(s)};
    return false;
  }
  input.arts.resize(1);
  input.arts[0].label = name;
  return read_art(in, 0, input.arts[0], problem);
}

bool load_group(platform::FileSystem& files, const std::string& name, const InputOptions& options, Input& input,
                Problem& problem) {
  GroupFile group;
  if (!open_group(files, name, group, problem)) return false;
  input.group_label = name;
  // These pointers refer to entries inside the local `group`, which therefore has to stay alive
  // and unchanged until the loop below is done.
  std::vector<const GroupEntryInfo*> chosen;
  if (options.art) {
    const GroupEntryInfo* entry = find_entry(group, *options.art);
    if (entry == nullptr) {
      problem = {name, "holds no " + *options.art};
      return false;
    }
    chosen.push_back(entry);
  } else {
    // A group file without ART entries is no failure: the list stays empty and so does input.arts.
    // An entry named in the options has to exist, but its name need not end in ".ART".
    chosen = art_entries(group);
  }
  input.arts.resize(chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!read_group_art(group, *chosen[i], input.arts[i], problem)) return false;
  }
  return !options.palette || read_group_palette(group, input.palette, problem);
}

bool load_patch(platform::FileSystem& files, const std::string& name, const InputOptions& options, Input& input,
                Problem& problem) {
  std::string group_name;
  if (options.group) {
    group_name = *options.group;
  } else if (!group_beside(files, name, group_name, problem)) {
    return false;
  }
  GroupFile group;
  if (!open_group(files, group_name, group, problem)) return false;
  input.group_label = group_name;
  // Takes the open group file because the patch is read against a copy in it; options.art plays no
  // part for a patch.
  if (!read_patch(files, name, group, input.patch, problem)) return false;
  return !options.palette || read_group_palette(group, input.palette, problem);
}

}  // namespace

bool load_input(platform::FileSystem& files, const std::string& name, const InputOptions& options, Input& input,
                Problem& problem) {
  // Starts from an empty Input, so one used before keeps no tiles or palette from its last file.
  input = Input();
  input.label = name;
  if (!sniff(files, name, input.kind, problem)) return false;
  switch (input.kind) {
    case InputKind::kGroup:
      return load_group(files, name, options, input, problem);
    case InputKind::kPatch:
      return load_patch(files, name, options, input, problem);
    case InputKind::kArt:
      break;
  }
  return load_art(files, name, input, problem);
}

bool load_palette(platform::FileSystem& files, const std::string& name, std::optional<Palette>& palette,
                  Problem& problem) {
  // The group file is closed again on return; only the palette outlives the call.
  GroupFile group;
  return open_group(files, name, group, problem) && read_group_palette(group, palette, problem);
}

}  // namespace tileview
