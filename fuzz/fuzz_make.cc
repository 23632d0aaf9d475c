// Arbitrary bytes as the modified TILES012.ART, made into a patch against the
// fixed group file.  A patch that making writes must be the one that the
// modified file calls for, and applying it must rebuild that file; a run that
// fails must leave the directory as it found it.
#include <cstddef>
#include <cstdint>

#include "fuzz/fixture.h"
#include "testing/memory_file_system.h"
#include "testing/tool_run.h"

namespace {

using fuzzing::require;
using fuzzing::starts_with;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sample::Bytes modified(data, data + size);
  test_support::MemoryFileSystem files;
  files.put(fuzzing::kGroupName, fuzzing::fixture_group());
  files.put(fuzzing::kArtName, modified);
  const auto before = files.contents();

  test_support::RunResult made = test_support::run_tool(files, {"12", "/make"});
  require(files.open_files() == 0, "making leaves no file open");
  require(!made.lines.empty(), "making prints its lines");
  const std::string& last = made.lines.back();

  if (made.status != 0) {
    require(made.status == 1, "a failed make ends with status 1");
    require(starts_with(last, "Error: ") || last == "Unable to make diff: files are too different.",
            "a failed make ends on its error");
    require(files.contents() == before, "a failed make changes nothing");
    return 0;
  }

  require(starts_with(last, "Complete."), "a make ends with its summary");
  auto after = files.contents();
  require(after.size() == 3 && after.count(fuzzing::kPatchName), "making adds the patch file and nothing else");
  after.erase(fuzzing::kPatchName);
  require(after == before, "making changes no input");

  // Making read every byte of every slot it passed, so the file holds them all.
  sample::Art art;
  try {
    art = sample::decode_art(modified);
  } catch (const std::exception&) {
    require(false, "a file that making accepts is a well formed ART file");
  }
  const sample::Art& copy = fuzzing::fixture_art();
  const sample::Bytes patch = files.contents().at(fuzzing::kPatchName);
  require(patch == sample::expected_patch(copy, art, fuzzing::kTileFileNum), "the patch holds exactly the changes");

  test_support::RunResult applied = test_support::run_tool(files, {"12", "/apply"});
  require(applied.status == 0 && applied.lines.back() == "Complete.", "a made patch applies");
  require(files.contents().at(fuzzing::kArtName) == sample::encode_art(sample::expected_rebuild(copy, art)),
          "applying a made patch rebuilds the modified file");
  require(files.contents().size() == 3 && files.open_files() == 0, "applying leaves only its output behind");
  return 0;
}
