/*
 * Turns the arguments into one make or apply run and its exit status. run_with prints the banner,
 * deals with help and bad switches before any file is touched, then builds the Session for
 * run_action, which loads the source art ahead of the chosen action. The two public entries differ
 * in the file system that serves the inputs and in how output names are resolved.
 */
#include "tool/run.h"

#include "platform/case_folding.h"
#include "platform/text.h"
#include "tool/apply_patch.h"
#include "tool/make_patch.h"
#include "tool/messages.h"
#include "tool/session.h"
#include "tool/source_art.h"

namespace tilefix {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first character is not looked at, so "/make", "-m" and "xm" all select 'm'; a shorter string
// gives a zero character, which matches no action.
char second_char(const std::string& s) { return s.size() >= 2 ? s[1] : '\0'; }

int run_action(Session& session, char action) {
  SourceArt source;
  bool warned = false;
  Failure failure = load_source_art(session, source);
  if (failure.ok()) failure = action == 'a' ? apply_patch(session, source, warned) : make_patch(session, source);
  if (!failure.ok()) {
    session.out.line(line_for(failure, session.tile_file_num));
    return 1;
  }
  // Only apply_patch is handed `warned`, so a make that succeeds returns 0.
  return warned ? 2 : 0;
}

}  // namespace

int16_t parse_tile_file_num(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  // At most one sign is taken: in "--5" the second one stops the digit loop and the result is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  // Unsigned negation wraps too: 5 becomes 0xFFFFFFFB, whose low 16 bits, 0xFFFB, read as -5.
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

namespace {

std::string resolve_output(platform::FileSystem& files, const std::string& name, platform::Status* listing) {
  return platform::resolve_path(files, name, listing);
}

std::string as_spelled(platform::FileSystem&, const std::string& name, platform::Status*) { return name; }

// `names` is `files` under the letter-case rules, or `files` itself where
// the host ignores case; `resolve` as Session's.
int run_with(const std::vector<std::string>& args, platform::FileSystem& files, platform::FileSystem& names,
             ResolveName* resolve, LineSink& out, const HostTerms& host) {
  out.line(kBannerLine);
  bool asks_help = !args.empty() && second_char(args[0]) == '?';
  if (args.size() < 2 || asks_help) {
    for (const char* line : kUsageLines) out.line(line);
    return asks_help ? 0 : 1;
  }
  // The error line quotes this lowercased copy, so "/X" is shown as '/x'.
  std::string lowered = platform::to_lower(args[1]);
  char action = second_char(lowered);
  if (action != 'm' && action != 'a') {
    out.line(invalid_switch_line(lowered, host.terminal));
    out.line(kHelpHintLine);
    return 1;
  }
  int16_t tile_file_num = parse_tile_file_num(args[0]);
  Session session{files, names, tile_file_num, out, resolve};
  return run_action(session, action);
}

}  // namespace

int run(const std::vector<std::string>& args, platform::FileSystem& files, LineSink& out, const HostTerms& host) {
  // Where the file system ignores letter case itself, it finds every input
  // under the tool's spelling.
  if (!host.rules.names_have_case) return run_as_spelled(args, files, out, host);
  // The Session refers to this local wrapper, which therefore has to outlive run_with.
  platform::CaseFoldingFileSystem names(files);
  return run_with(args, files, names, &resolve_output, out, host);
}

int run_as_spelled(const std::vector<std::string>& args, platform::FileSystem& files, LineSink& out,
                   const HostTerms& host) {
  return run_with(args, files, files, &as_spelled, out, host);
}

}  // namespace tilefix
