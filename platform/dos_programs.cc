#include "platform/dos_programs.h"

#include <cstdint>

#include "dos/command_line.h"
#include "dos/far_memory.h"
#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/command_tail.h"
#include "platform/dos_error_map.h"
#include "platform/text.h"

namespace platform {

namespace {

using dosrt::Registers;

// The environment block is at most 32 KiB.
constexpr uint16_t kEnvironmentLimit = 0x8000;

// A DOS command tail: a length byte, the text, CR.
struct CommandTail {
  uint8_t bytes[kCommandTailLimit + 2];
};

// A file control block as function 29h fills it from a command tail; old
// programs still read their first two arguments from these.
struct Fcb {
  uint8_t bytes[37];
};

// EXEC's parameter block: the environment's segment, then far pointers
// (offset, segment) to the tail and the two FCBs.
struct [[gnu::packed]] ExecBlock {
  uint16_t environment;
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

CommandTail make_tail(const std::string& text) {
  CommandTail tail{};
  size_t n = text.size() > kCommandTailLimit ? kCommandTailLimit : text.size();
  tail.bytes[0] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) tail.bytes[1 + i] = static_cast<uint8_t>(text[i]);
  tail.bytes[1 + n] = '\r';
  return tail;
}

// Parses the next name of the tail at `at` into `fcb` (function 29h, leading
// separators skipped) and returns where the parse stopped.
uint16_t parse_into_fcb(uint16_t at, Fcb& fcb) {
  Registers r = dosrt::registers_for(0x2901);
  r.si = at;
  r.di = dosrt::near_offset(&fcb);
  dosrt::int21(r);
  return r.si;
}

uint16_t near_word(const void* p) { return dosrt::near_offset(p); }

}  // namespace

Status DosPrograms::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  exit_status = -1;
  CommandTail tail = make_tail(command_tail);
  Fcb fcb1{}, fcb2{};
  uint16_t next = parse_into_fcb(near_word(tail.bytes + 1), fcb1);
  parse_into_fcb(next, fcb2);
  const uint16_t segment = dosrt::program_segment();
  ExecBlock block{dosrt::environment_segment(), near_word(&tail), segment, near_word(&fcb1), segment,
                  near_word(&fcb2), segment};
  if (!keep_transient_) dosrt::release_transient_code();
  Registers r = dosrt::registers_for(0x4B00);
  r.dx = near_word(program.c_str());
  r.bx = near_word(&block);
  if (!dosrt::int21(r)) return dos_failure(Op::kStartProgram, program, r.ax);
  Registers code = dosrt::registers_for(0x4D00);
  dosrt::int21(code);
  exit_status = code.al();
  return Status();
}

std::string DosPrograms::path_variable() { return dos_environment_value("PATH"); }

std::string DosPrograms::program_directory() {
  std::string path = dosrt::loaded_program_path();
  size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string dos_environment_value(std::string_view name) {
  const uint16_t environment = dosrt::environment_segment();
  if (environment == 0) return "";
  uint16_t at = 0;
  // Strings "NAME=value", each ended by a NUL; an empty one ends the block.
  while (at < kEnvironmentLimit && dosrt::far_read8(environment, at) != 0) {
    std::string entry;
    for (char c; at < kEnvironmentLimit && (c = static_cast<char>(dosrt::far_read8(environment, at))) != 0; ++at) {
      entry.push_back(c);
    }
    ++at;
    size_t equals = entry.find('=');
    if (equals != std::string::npos && equal_ignoring_case(std::string_view(entry).substr(0, equals), name)) {
      return entry.substr(equals + 1);
    }
  }
  return "";
}

}  // namespace platform
