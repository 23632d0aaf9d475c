// mksample: writes generated game directories for the demo and the benchmarks.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/program_flags.h"
#include "testdata/sample_data.h"

namespace {

// Goes to stderr, with exit status 2, when parse refuses the command line. The defaults quoted
// here are set in Options and the ranges in parse, so keep the three in step.
const char kUsage[] =
    "usage: mksample game DIR [options]      write DIR/DUKE3D.GRP holding TILESnnn.ART\n"
    "       mksample modified DIR [options]  write DIR/TILESnnn.ART, a modified copy of it\n"
    "       mksample pair DIR [options]      write both\n"
    "options (game and modified must be given the same ones to match):\n"
    "  --seed N              generator seed (default 1)\n"
    "  --size-mb M           pixel bytes of the ART file in MiB, fractions allowed\n"
    "                        (default: tiles of up to 64x64, about 0.2 MiB)\n"
    "  --slots N             slots in the ART file, 1..32767 (default 256)\n"
    "  --tile N              tile file number, 0..999 (default 12)\n"
    "  --changed-fraction F  share of slots the modified copy changes (default 0.03)\n"
    "  --kinds LIST          changes to make, comma-separated, in turn (default all):\n"
    "                        pixels,sizes,last-pixel,attribute,filled,emptied\n"
    "  --lower-case          name the files duke3d.grp and tilesnnn.art\n"
    "mksample --help | --version             show this text, or the version\n";

struct Options {
  std::string command;
  std::string dir;
  uint32_t seed = 1;
  double size_mb = 0;
  int slots = 256;
  int tile = 12;
  double changed_fraction = 0.03;
  bool lower_case = false;
  // Order counts: modified_art hands spare slots to the earlier kinds and seeds each kind by its
  // position, so the same kinds in another order give another file.
  std::vector<sample::Change> kinds = {sample::Change::kPixels,    sample::Change::kSizes,
                                       sample::Change::kLastPixel, sample::Change::kAttribute,
                                       sample::Change::kFilled,    sample::Change::kEmptied};
};

bool parse_kinds(const std::string& list, std::vector<sample::Change>& out) {
  static const struct {
    const char* name;
    sample::Change change;
  } names[] = {{"pixels", sample::Change::kPixels},       {"sizes", sample::Change::kSizes},
               {"last-pixel", sample::Change::kLastPixel}, {"attribute", sample::Change::kAttribute},
               {"filled", sample::Change::kFilled},        {"emptied", sample::Change::kEmptied}};
  out.clear();
  size_t start = 0;
  // With <= a trailing comma or an empty list still yields a last empty word, which matches no
  // name and is refused: for "sizes," start becomes 6, equal to the size.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    bool known = false;
    for (const auto& n : names)
      if (word == n.name) {
        out.push_back(n.change);
        known = true;
      }
    if (!known) return false;
    start = comma + 1;
  }
  return !out.empty();
}

bool parse_number(const char* text, double lo, double hi, double& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // The range test is written as a negation so that NaN, for which both comparisons are false, is
  // refused as well. out keeps its old value on failure.
  if (errno != 0 || end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 3) return false;
  o.command = argv[1];
  o.dir = argv[2];
  if (o.command != "game" && o.command != "modified" && o.command != "pair") return false;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--lower-case") {
      o.lower_case = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    double v = 0;
    // The floor test refuses fractions such as 1.5. The upper bound, 2^32 - 1, is exact in a
    // double, so the cast to uint32_t stays in range.
    if (flag == "--seed" && parse_number(value, 0, 4294967295.0, v) && v == std::floor(v)) {
      o.seed = static_cast<uint32_t>(v);
    } else if (flag == "--size-mb" && parse_number(value, 0.001, 1024, v)) {
      o.size_mb = v;
    } else if (flag == "--slots" && parse_number(value, 1, 32767, v) && v == std::floor(v)) {
      o.slots = static_cast<int>(v);
    } else if (flag == "--tile" && parse_number(value, 0, 999, v) && v == std::floor(v)) {
      o.tile = static_cast<int>(v);
    } else if (flag == "--changed-fraction" && parse_number(value, 0, 1, v)) {
      o.changed_fraction = v;
    } else if (flag == "--kinds" && parse_kinds(value, o.kinds)) {
    } else {
      // Reached by an unknown flag and by a known one whose value was refused. The --kinds branch
      // above is empty because parse_kinds stores its result while the condition is evaluated.
      return false;
    }
  }
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

sample::Art source_art(const Options& o) {
  sample::ArtOptions a;
  a.slots = o.slots;
  a.first_tile = o.tile * 256;  // real files start at a multiple of 256
  if (o.size_mb > 0) a.pixel_bytes = static_cast<int64_t>(o.size_mb * 1024 * 1024);
  return sample::generate_art(o.seed, a);
}

// The chosen kinds of change in turn, so that every one is seen once a few
// slots change.
sample::Art modified_art(const sample::Art& art, const Options& o) {
  // The defaults give 0.03 * 256 = 7.68, rounded to 8 slots.
  const int total = static_cast<int>(std::lround(o.changed_fraction * o.slots));
  const int kinds = static_cast<int>(o.kinds.size());
  sample::Art out = art;
  for (int k = 0; k < kinds; ++k) {
    // Splits total evenly and gives the remainder to the first kinds: 8 slots over 6 kinds are 2,
    // 2, 1, 1, 1, 1.
    const int count = total / kinds + (k < total % kinds ? 1 : 0);
    // Each kind works on the result of the one before, so a slot may be picked twice and fewer
    // than total slots can end up different.
    if (count > 0) out = sample::modify(out, o.kinds[k], count, o.seed * 7919u + static_cast<uint32_t>(k));
  }
  return out;
}

// Streams the entries out one by one rather than building the whole group in
// memory, which matters for the benchmark's big files.
void write_group(const std::string& path, const std::vector<sample::GroupEntry>& entries) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  std::vector<sample::GroupEntry> directory_only;
  for (const auto& e : entries) directory_only.push_back({e.name, {}});
  // Entries without data give just the header and directory, with sizes of 0. The true sizes are
  // filled in below, which ties this to encode_group's layout.
  sample::Bytes head = sample::encode_group(directory_only);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto size = static_cast<uint32_t>(entries[i].data.size());
    // Low byte first, at byte 12 of the 16-byte record: entry 1 has its size at 16 + 16 + 12 = 44.
    for (int b = 0; b < 4; ++b) head[16 + 16 * i + 12 + static_cast<size_t>(b)] = static_cast<uint8_t>(size >> (8 * b));
  }
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  for (const auto& e : entries)
    if (ok && !e.data.empty()) ok = std::fwrite(e.data.data(), 1, e.data.size(), f) == e.data.size();
  // fclose stands first so that it runs even after a failed write. Its result counts because
  // buffered bytes may reach the disk only then.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

// Reads the size back from the file itself, so it must run after the writer has closed it. A file
// that cannot be opened is reported as -1 bytes.
std::string report(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  long size = -1;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  return path + ": " + std::to_string(size) + " bytes";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before parse, which wants a command and a directory and would refuse a lone --help.
  if (platform::answer_standard_flag(argc, argv, "mksample", kUsage)) return 0;
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const std::string art_name = sample::art_file_name(static_cast<int16_t>(o.tile));
    // One Art serves both branches, so pair writes a modified file that matches its group. DIR has
    // to exist already, as fopen creates no directories.
    const sample::Art art = source_art(o);
    if (o.command == "game" || o.command == "pair") {
      const std::string path = o.dir + "/" + (o.lower_case ? "duke3d.grp" : "DUKE3D.GRP");
      write_group(path, sample::typical_entries(art_name, sample::encode_art(art), o.seed));
      std::puts(report(path).c_str());
    }
    if (o.command == "modified" || o.command == "pair") {
      const std::string path = o.dir + "/" + (o.lower_case ? lower(art_name) : art_name);
      sample::write_file(path, sample::encode_art(modified_art(art, o)));
      std::puts(report(path).c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mksample: %s\n", e.what());
    return 1;
  }
  return 0;
}
