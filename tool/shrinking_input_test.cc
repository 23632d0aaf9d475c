// /make compares its inputs through mapped windows: an input that another
// program cuts short while it is compared ends the run with the truncation
// line, as a file that was short from the start does, and never with a
// SIGBUS; an input that the host does not map is read as ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "platform/posix_file_system.h"
#include "platform/stream.h"
#include "testdata/sample_data.h"
#include "testing/forwarding_file_system.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using platform::FilePtr;
using platform::Status;

enum class Cut {
  kBeforeTheSecondWindow,  // the file is shorter when the window is mapped
  kUnderTheSecondWindow,   // the file shrinks while the window is mapped
  kNever,                  // the host refuses to map the file
};

// Passes every call on to a file of the host, and cuts that file short at
// its second window, or maps no window at all.
class ShrinkingFile : public platform::File {
 public:
  ShrinkingFile(FilePtr inner, std::string path, Cut cut) : inner_(std::move(inner)), path_(std::move(path)), cut_(cut) {}

  Status read(void* buffer, size_t size, size_t& done) override { return inner_->read(buffer, size, done); }
  Status write(const void* data, size_t size) override { return inner_->write(data, size); }
  Status seek(int64_t position) override { return inner_->seek(position); }
  Status size(int64_t& size) override { return inner_->size(size); }
  Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  Status close() override { return inner_->close(); }
  int host_handle() const override { return inner_->host_handle(); }
  size_t write_block_size() const override { return inner_->write_block_size(); }
  bool window_intact() override { return inner_->window_intact(); }

  bool map_window(int64_t offset, size_t length, const uint8_t*& data, size_t& mapped) override {
    if (cut_ == Cut::kNever) {
      data = nullptr;
      mapped = 0;
      return false;
    }
    // The first window past the file's start keeps 1000 of its bytes.
    const bool cutting = offset > 0 && !cut_done_;
    if (cutting && cut_ == Cut::kBeforeTheSecondWindow) cut_to(offset + 1000);
    const bool ok = inner_->map_window(offset, length, data, mapped);
    if (cutting && cut_ == Cut::kUnderTheSecondWindow) cut_to(offset + 1000);
    return ok;
  }

 private:
  void cut_to(int64_t size) {
    cut_done_ = true;
    EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(size)), 0);
  }

  FilePtr inner_;
  std::string path_;
  Cut cut_;
  bool cut_done_ = false;
};

class ShrinkingFileSystem : public ForwardingFileSystem {
 public:
  ShrinkingFileSystem(platform::FileSystem& inner, const TempDir& dir, std::string name, Cut cut)
      : ForwardingFileSystem(inner), dir_(dir), name_(std::move(name)), cut_(cut) {}

  Status open_read(const std::string& name, FilePtr& file) override {
    if (Status s = inner_.open_read(name, file); !s.ok() || name != name_) return s;
    file = std::make_unique<ShrinkingFile>(std::move(file), dir_ / name, cut_);
    return Status();
  }

 private:
  const TempDir& dir_;
  std::string name_;
  Cut cut_;
};

// Slots big enough that each input spans several windows, every one of
// them the same, so that the run compares them all.
GameRecipe big_game() {
  GameRecipe recipe;
  recipe.options.slots = 64;
  recipe.options.pixel_bytes = static_cast<int64_t>(4 * platform::kMapWindowSize);
  recipe.options.empty_fraction = 0;
  recipe.changes = {{sample::Change::kLastPixel, 1, 7}};
  return recipe;
}

TEST(ShrinkingInput, MakeEndsWithTheTruncationLine) {
  struct Case {
    const char* input;
    Cut cut;
    const char* last_line;
  };
  const Case cases[] = {
      {"DUKE3D.GRP", Cut::kBeforeTheSecondWindow, "Error: DUKE3D.GRP is truncated."},
      {"DUKE3D.GRP", Cut::kUnderTheSecondWindow, "Error: DUKE3D.GRP is truncated."},
      {"TILES012.ART", Cut::kBeforeTheSecondWindow, "Error: TILES012.ART is truncated."},
      {"TILES012.ART", Cut::kUnderTheSecondWindow, "Error: TILES012.ART is truncated."},
      {"DUKE3D.GRP", Cut::kNever, "Complete. There were 1 changed slots, and 63 slots the same."},
      {"TILES012.ART", Cut::kNever, "Complete. There were 1 changed slots, and 63 slots the same."},
  };
  const SampleGame game = make_game(big_game());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + (c.cut == Cut::kNever ? " not mapped" : " cut"));
    TempDir dir;
    write_files(dir.path(), {{"DUKE3D.GRP", game.group}, {"TILES012.ART", game.modified_art}});
    platform::PosixFileSystem host(dir.path());
    ShrinkingFileSystem files(host, dir, c.input, c.cut);
    RunResult r = run_tool(files, {"12", "/make"});
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.last_line);
    if (c.cut == Cut::kNever) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), game.patch);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"DUKE3D.GRP", "TILES012.ART"}));
    }
  }
}

}  // namespace
}  // namespace tilefix::testing
