// A program for the tests to start: appends its own file, its working
// directory and one line per argument (argv[0] first) to the file named by PROBE_OUT, and exits
// with the status named by PROBE_STATUS (0 when unset).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (const char* out_name = std::getenv("PROBE_OUT")) {
    if (std::FILE* out = std::fopen(out_name, "a")) {
      char buffer[4096];
      ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
      buffer[n > 0 ? n : 0] = '\0';
      std::fprintf(out, "exe=%s\n", buffer);
      std::fprintf(out, "cwd=%s\n", ::getcwd(buffer, sizeof buffer) ? buffer : "?");
      for (int i = 0; i < argc; ++i) std::fprintf(out, "arg=%s\n", argv[i]);
      std::fclose(out);
    }
  }
  const char* status = std::getenv("PROBE_STATUS");
  return status ? std::atoi(status) : 0;
}
