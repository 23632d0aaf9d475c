// INSTSHOT PREFIX: INSTALL.EXE's run, taking the text screen as SCRDUMP
// takes it (a character and its attribute per cell, 4000 bytes) into
// PREFIX1.BIN, PREFIX2.BIN, ... each time a program that the run started
// has ended (or could not be started) and each time before a key press is
// taken: the moments whose screens scroll away before the run ends.  The
// prefix should name its drive, since the run changes the current drive.
#include <cstdint>
#include <string>

#include "dos/far_memory.h"
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_run.h"
#include "platform/dos_file_system.h"
#include "platform/text.h"

namespace {

constexpr uint16_t kTextScreen = 0xB800;
constexpr uint16_t kRowBytes = 80 * 2;
constexpr uint16_t kScreenBytes = 25 * kRowBytes;

class Camera {
 public:
  explicit Camera(std::string prefix) : prefix_(std::move(prefix)) {}

  // A row at a time: a buffer of the whole screen would take the room that
  // the installer's own code needs in the segment.
  void shoot() {
    platform::DosFileSystem files;
    platform::FilePtr file;
    if (!files.create(prefix_ + platform::decimal(++count_) + ".BIN", 0666, file).ok()) return;
    uint8_t row[kRowBytes];
    for (uint16_t start = 0; start < kScreenBytes; start += kRowBytes) {
      for (uint16_t i = 0; i < kRowBytes; ++i) row[i] = dosrt::far_read8(kTextScreen, static_cast<uint16_t>(start + i));
      file->write(row, sizeof row);
    }
    file->close();
  }

 private:
  std::string prefix_;
  int count_ = 0;
};

class ShotConsole : public installer::BiosConsole {
 public:
  explicit ShotConsole(Camera& camera) : camera_(camera) {}
  void take_key() override {
    camera_.shoot();
    BiosConsole::take_key();
  }

 private:
  Camera& camera_;
};

class ShotPrograms : public platform::Programs {
 public:
  ShotPrograms(platform::Programs& inner, Camera& camera) : inner_(inner), camera_(camera) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    platform::Status s = inner_.run(program, command_tail, exit_status);
    camera_.shoot();
    return s;
  }
  std::string path_variable() override { return inner_.path_variable(); }
  std::string program_directory() override { return inner_.program_directory(); }

 private:
  platform::Programs& inner_;
  Camera& camera_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 255;
  Camera camera(argv[1]);
  ShotConsole console(camera);
  installer::DosHost dos_host;
  platform::Host dos = dos_host.host();
  ShotPrograms programs(dos.programs, camera);
  platform::Host host{dos.files, dos.search, programs, dos.rules};
  return installer::run_on_dos(console, host);
}
