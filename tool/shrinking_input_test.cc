// /make has the host compare its inputs many slots at once, ahead of its
// own reading: an input that another program cuts short before or while it
// is compared ends the run with the truncation line, as a file that was short
// from the start does; an input that the host does not compare is read as
// ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "platform/forwarding_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/stream.h"
#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;
using platform::ForwardingFileSystem;

using platform::FilePtr;
using platform::Status;

enum class Cut {
  kBeforeTheComparison,  // the file is shorter when the host starts comparing
  kAtTheSecondRead,      // the file shrinks once the run reads its pixel bytes
  kNever,
};

// What the double does to the host's files: which one it cuts short, when,
// and whether the host may compare them ahead.
struct Plan {
  std::string path;
  Cut cut = Cut::kNever;
  bool comparing = true;
  bool done = false;

  void cut_now(int64_t size) {
    if (done) return;
    done = true;
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  }
};

// Passes every call on to a file of the host, cutting the planned file short
// as planned (1000 bytes past where the run reads its pixel bytes, or to
// 1000 bytes).
class ShrinkingFile : public platform::File {
 public:
  ShrinkingFile(FilePtr inner, Plan& plan, bool planned) : inner_(std::move(inner)), plan_(plan), planned_(planned) {}

  Status read(void* buffer, size_t size, size_t& done) override {
    if (planned_ && plan_.cut == Cut::kAtTheSecondRead && ++reads_ == 2) plan_.cut_now(position_ + 1000);
    Status s = inner_->read(buffer, size, done);
    position_ += static_cast<int64_t>(done);
    return s;
  }
  Status write(const void* data, size_t size) override { return inner_->write(data, size); }
  Status seek(int64_t position) override {
    position_ = position;
    return inner_->seek(position);
  }
  Status size(int64_t& size) override { return inner_->size(size); }
  Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  Status close() override { return inner_->close(); }
  int host_handle() const override { return inner_->host_handle(); }
  size_t write_block_size() const override { return inner_->write_block_size(); }

  bool known_same(File& other, int64_t offset, int64_t other_offset, int64_t length) override {
    if (!plan_.comparing) return false;
    if (plan_.cut == Cut::kBeforeTheComparison) plan_.cut_now(1000);
    return inner_->known_same(other, offset, other_offset, length);
  }

 private:
  FilePtr inner_;
  Plan& plan_;
  bool planned_;
  int reads_ = 0;
  int64_t position_ = 0;
};

class ShrinkingFileSystem : public ForwardingFileSystem {
 public:
  ShrinkingFileSystem(platform::FileSystem& inner, std::string name, Plan& plan)
      : ForwardingFileSystem(inner), name_(std::move(name)), plan_(plan) {}

  Status open_read(const std::string& name, FilePtr& file) override {
    if (Status s = inner_.open_read(name, file); !s.ok()) return s;
    file = std::make_unique<ShrinkingFile>(std::move(file), plan_, name == name_);
    return Status();
  }

 private:
  std::string name_;
  Plan& plan_;
};

// Slots big enough that each spans several of the streams' blocks, all but
// one of them the same, so that the run compares them all.
GameRecipe big_game() {
  GameRecipe recipe;
  recipe.options.slots = 64;
  recipe.options.pixel_bytes = static_cast<int64_t>(4 * platform::kStreamBlockSize);
  recipe.options.empty_fraction = 0;
  recipe.changes = {{sample::Change::kLastPixel, 1, 7}};
  return recipe;
}

TEST(ShrinkingInput, MakeEndsWithTheTruncationLine) {
  struct Case {
    const char* input;
    Cut cut;
    bool comparing;
    const char* last_line;
  };
  const char* const kComplete = "Complete. There were 1 changed slots, and 63 slots the same.";
  const Case cases[] = {
      {"DUKE3D.GRP", Cut::kBeforeTheComparison, true, "Error: DUKE3D.GRP is truncated."},
      {"DUKE3D.GRP", Cut::kAtTheSecondRead, true, "Error: DUKE3D.GRP is truncated."},
      {"DUKE3D.GRP", Cut::kAtTheSecondRead, false, "Error: DUKE3D.GRP is truncated."},
      {"TILES012.ART", Cut::kBeforeTheComparison, true, "Error: TILES012.ART is truncated."},
      {"TILES012.ART", Cut::kAtTheSecondRead, true, "Error: TILES012.ART is truncated."},
      {"TILES012.ART", Cut::kAtTheSecondRead, false, "Error: TILES012.ART is truncated."},
      {"DUKE3D.GRP", Cut::kNever, true, kComplete},
      {"DUKE3D.GRP", Cut::kNever, false, kComplete},
  };
  const SampleGame game = make_game(big_game());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " cut " + std::to_string(static_cast<int>(c.cut)) +
                 (c.comparing ? ", compared ahead" : ", not compared ahead"));
    TempDir dir;
    write_files(dir.path(), {{"DUKE3D.GRP", game.group}, {"TILES012.ART", game.modified_art}});
    platform::PosixFileSystem host(dir.path());
    Plan plan{dir / c.input, c.cut, c.comparing};
    ShrinkingFileSystem files(host, c.input, plan);
    RunResult r = run_tool(files, {"12", "/make"});
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.last_line);
    EXPECT_EQ(plan.done, c.cut != Cut::kNever);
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
