/*
 * Turns inputs that have already been read into the text lines of the list command, without
 * reading a file or reporting a problem. list_lines walks the inputs in order and passes a patch
 * to add_patch and each ART file to add_art, which append to one shared vector. Both build their
 * rows with slot_line, under the titles from column_heading.
 */
#include "tileview/listing.h"

#include "platform/text.h"
#include "tileview/changes.h"
#include "tileview/problem.h"

namespace tileview {

namespace {

using platform::decimal;

// `text` right-aligned in `width` characters (never cut).
std::string right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string range_text(const TileFile& art) {
  return "tiles " + decimal(art.header.first_tile) + " to " + decimal(art.header.last_tile) + " (" +
         counted(static_cast<int64_t>(art.tiles.size()), "slot") + ")";
}

// The heading of the columns.
std::string column_heading(bool patch) {
  // These widths are repeated in slot_line, so change both together. The last title also depends
  // on them: "  attribute" and three blanks take 14 characters, as do "  0x", eight hex digits and
  // the two blanks add_patch puts before its verdict.
  return right("tile", 6) + right("size", 12) + right("frames", 7) + right("type", 5) + right("x", 5) + right("y", 5) +
         right("speed", 6) + "  attribute" + (patch ? "   patch" : "");
}

// The line of one slot, without the patch's column.
std::string slot_line(const TileFile& art, size_t slot) {
  const Tile& t = art.tiles[slot];
  tilefix::TileAttribute a = tilefix::decode_attribute(t.attribute);
  return right(decimal(art.tile_number(slot)), 6) + right(decimal(t.width) + "x" + decimal(t.height), 12) +
         right(decimal(a.frames), 7) + right(decimal(a.type), 5) + right(decimal(a.x_offset), 5) +
         right(decimal(a.y_offset), 5) + right(decimal(a.speed), 6) + "  0x" + platform::hexadecimal(t.attribute, 8);
}

void add_art(std::vector<std::string>& lines, const TileFile& art) {
  lines.push_back(art.label + ": " + range_text(art));
  lines.push_back(column_heading(false));
  for (size_t i = 0; i < art.tiles.size(); ++i) lines.push_back(slot_line(art, i));
}

void add_patch(std::vector<std::string>& lines, const Input& input) {
  const PatchedArt& p = input.patch;
  int changed = 0;
  for (bool r : p.recorded) changed += r ? 1 : 0;
  const int same = static_cast<int>(p.recorded.size()) - changed;
  lines.push_back(p.label + " against " + p.before.label + ", " + range_text(p.before) + ": " + decimal(changed) +
                  " changed, " + decimal(same) + " the same");
  lines.push_back(column_heading(true));
  // One index serves before, after and recorded, because read_patch gives all three the same
  // number of slots.
  for (size_t i = 0; i < p.after.tiles.size(); ++i) {
    // The verdict follows the patch's own token; the two slots are not compared to reach it.
    std::string verdict =
        p.recorded[i] ? "changed: " + describe_change(p.before.tiles[i], p.after.tiles[i]) : std::string("same");
    lines.push_back(slot_line(p.after, i) + "  " + verdict);
  }
}

}  // namespace

std::vector<std::string> list_lines(const std::vector<Input>& inputs) {
  std::vector<std::string> lines;
  // Puts the blank line before a block instead of after it, so the text neither begins nor ends
  // with one.
  auto separate = [&lines] {
    if (!lines.empty()) lines.push_back("");
  };
  for (const Input& input : inputs) {
    if (input.kind == InputKind::kPatch) {
      separate();
      add_patch(lines, input);
      continue;
    }
    if (input.arts.empty()) {
      separate();
      lines.push_back(input.label + ": no ART file in it");
    }
    for (const TileFile& art : input.arts) {
      separate();
      add_art(lines, art);
    }
  }
  return lines;
}

}  // namespace tileview
