#include "tool/run.h"

#include "tool/apply_patch.h"
#include "tool/group_file.h"
#include "tool/make_patch.h"

namespace tilefix {

namespace {

void print_usage(LineSink& out) {
  out.line("");
  out.line("Usage: TILEFIX tile_file_num [/make | /apply]");
  out.line("");
  out.line("eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art");
  out.line("    TILEFIX 5 /APPLY   would apply the diff for tiles005.art");
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char second_char(const std::string& s) { return s.size() >= 2 ? s[1] : '\0'; }

}  // namespace

int16_t parse_tile_file_num(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int run(const std::vector<std::string>& args, FileOps& files, LineSink& out) {
  out.line("TILEFIX v1.00");
  bool asks_help = !args.empty() && second_char(args[0]) == '?';
  if (args.size() < 2 || asks_help) {
    print_usage(out);
    return asks_help ? 0 : 1;
  }

  std::string sw = args[1];
  for (char& c : sw) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  char action = second_char(sw);
  if (action != 'm' && action != 'a') {
    out.line(format("Invalid switch - '%s'", sw.c_str()));
    out.line("(TILEFIX /? for help)");
    return 1;
  }

  int16_t tile_file_num = parse_tile_file_num(args[0]);
  std::string art_name = format("TILES%03d.ART", tile_file_num);
  SourceArt source;
  if (!load_source_art(files, art_name, out, source)) return 1;
  if (action == 'a') return apply_patch(files, tile_file_num, source, out);
  return make_patch(files, art_name, tile_file_num, source, out);
}

}  // namespace tilefix
