// tileview as main.cc runs it, but held at the moment that matters to an
// ending signal: once the sheet's temporary exists, the file system writes
// "temporary" to standard error and waits until standard input ends, so that
// a test can signal the run while it holds the temporary, every time.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/forwarding_file_system.h"
#include "platform/posix_file_system.h"
#include "tileview/posix_main.h"

namespace {

class HoldingFileSystem : public platform::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override {
    platform::Status s = inner_.create_temporary(beside, mode, file, name);
    if (!s.ok()) return s;
    static const char kSaid[] = "temporary\n";
    if (::write(2, kSaid, sizeof kSaid - 1) < 0) return s;
    char c;
    for (;;) {
      const ssize_t got = ::read(0, &c, 1);
      if (got > 0 || (got < 0 && errno == EINTR)) continue;
      return s;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // SIGQUIT's default action dumps core, into the test's directory.
  const struct rlimit no_core {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  platform::PosixFileSystem files;
  HoldingFileSystem holding(files);
  return tileview::posix_main(argc, argv, holding);
}
