// Copies as the installer does, without its screens: every pattern of the
// installer's copy list (or those given) into TARGET, from the current
// directory, with the host's services.  Backup lines go to standard output,
// a failed copy ends with the run-time error report there and its code as
// the exit status, as the installer ends.
//
//   copy_driver [--kill-at-call N] [--signal-at-call N SIG] [--no-hard-links]
//               [--log-calls] TARGET [PATTERN...]
//
// --kill-at-call N ends the process by SIGKILL just before its Nth call of
// the host layer; --signal-at-call N SIG sends it signal number SIG there
// instead, which the installer's handlers of ending signals take as in the
// installer; --no-hard-links makes the file system one without hard links;
// --log-calls writes the name of each call made, one a line, to standard
// error at the end.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "installer/copy_list.h"
#include "installer/copy_with_backups.h"
#include "installer/outcome.h"
#include "installer/posix_host.h"
#include "installer/terminal_restore.h"
#include "installer/text_output.h"
#include "testing/faulty_host.h"

namespace {

class StdoutLines : public installer::TextOutput {
 public:
  void write_text(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void write_line_end() override {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

int usage() {
  std::fputs("usage: copy_driver [--kill-at-call N] [--signal-at-call N SIG] [--no-hard-links] [--log-calls] "
             "TARGET [PATTERN...]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t kill_at = 0;
  int signal = SIGKILL;
  bool log_calls = false;
  bool hard_links = true;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    std::string option = argv[i];
    if (option == "--kill-at-call" && i + 1 < argc) {
      kill_at = std::strtoul(argv[++i], nullptr, 10);
    } else if (option == "--signal-at-call" && i + 2 < argc) {
      kill_at = std::strtoul(argv[++i], nullptr, 10);
      signal = std::atoi(argv[++i]);
    } else if (option == "--no-hard-links") {
      hard_links = false;
    } else if (option == "--log-calls") {
      log_calls = true;
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  const std::string target = argv[i++];
  std::vector<std::string> patterns(argv + i, argv + argc);
  if (patterns.empty()) patterns.assign(std::begin(installer::kCopyList), std::end(installer::kCopyList));

  // As the installer: a file-size limit fails a write as a full disk, and an
  // ending signal removes the temporary of the copy under way.
  std::signal(SIGXFSZ, SIG_IGN);
  install_terminal_restore();
  terminal_restore::at_ending_signal(platform::remove_temporaries);
  installer::PosixHost posix_host;
  test_support::FaultyHost faulty(posix_host.host());
  faulty.plan.kill_at(kill_at, signal);
  if (!hard_links) faulty.plan.fail_all(platform::Op::kLinkNew, platform::Code::kNotSupported);
  platform::Host host = faulty.host();
  StdoutLines out;
  installer::Outcome outcome;
  for (const std::string& pattern : patterns) {
    outcome = installer::copy_with_backups(host, out, pattern, target);
    if (outcome.ends_run()) break;
  }
  if (outcome.kind == installer::Outcome::Kind::kRuntimeError) {
    std::printf("%s\n", installer::runtime_error_report(outcome).c_str());
  }
  if (log_calls) {
    for (platform::Op op : faulty.plan.log()) std::fprintf(stderr, "%s\n", platform::op_name(op));
  }
  return outcome.status;
}
