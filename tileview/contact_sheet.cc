/*
 * Turns loaded inputs into the cells of a contact sheet and picks its columns, palette and scale.
 * A patch gives a before and after pair for each slot it records, other inputs one picture per
 * slot. Cells point at tiles inside `inputs`, which must therefore outlive them unchanged.
 */
#include "tileview/contact_sheet.h"

#include <algorithm>

#include "platform/text.h"

namespace tileview {

namespace {

std::vector<bool> changed_pixels(const Tile& before, const Tile& after) {
  if (!has_picture(after)) return {};
  // With different sizes pixels have no counterparts, so all count as changed; past this line one
  // index serves both tiles.
  if (before.width != after.width || before.height != after.height) return std::vector<bool>(after.pixels.size(), true);
  std::vector<bool> changed(after.pixels.size());
  for (size_t i = 0; i < changed.size(); ++i) changed[i] = before.pixels[i] != after.pixels[i];
  return changed;
}

}  // namespace

std::vector<SheetCell> sheet_cells(const std::vector<Input>& inputs) {
  std::vector<SheetCell> cells;
  for (const Input& input : inputs) {
    if (input.kind == InputKind::kPatch) {
      const PatchedArt& p = input.patch;
      for (size_t i = 0; i < p.recorded.size(); ++i) {
        if (!p.recorded[i]) continue;
        const Tile& before = p.before.tiles[i];
        const Tile& after = p.after.tiles[i];
        cells.push_back({platform::decimal(p.after.tile_number(i)), {&before, &after}, changed_pixels(before, after)});
      }
      continue;
    }
    for (const TileFile& art : input.arts) {
      for (size_t i = 0; i < art.tiles.size(); ++i) {
        cells.push_back({platform::decimal(art.tile_number(i)), {&art.tiles[i]}, {}});
      }
    }
  }
  return cells;
}

// A single input that is not a patch selects kTileColumns for the whole sheet.
int default_columns(const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (input.kind != InputKind::kPatch) return kTileColumns;
  }
  return kPairColumns;
}

// The first input with a palette decides for all.
Palette sheet_palette(const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (input.palette) return *input.palette;
  }
  return grey_ramp();
}

bool fits(const SheetLayout& layout) {
  // Sides are tested first, so the area is computed only from sides within kMaxSheetSide.
  return layout.width <= kMaxSheetSide && layout.height <= kMaxSheetSide &&
         layout.width * layout.height <= kMaxSheetPixels;
}

int default_scale(const std::vector<SheetCell>& cells, int columns) {
  int64_t largest = 0;
  for (const SheetCell& cell : cells) {
    for (const Tile* t : cell.pictures) {
      if (has_picture(*t)) largest = std::max<int64_t>({largest, t->width, t->height});
    }
  }
  int scale = kMaxDefaultScale;
  // A largest side above kReadableSide divides to 0 and is raised to 1; half of it gives 2, if the
  // maximum allows. The loop then lowers the scale until the sheet fits, stopping at 1 regardless.
  if (largest > 0) scale = static_cast<int>(std::clamp<int64_t>(kReadableSide / largest, 1, kMaxDefaultScale));
  while (scale > 1 && !fits(lay_out(shapes_of(cells, scale), columns))) --scale;
  return scale;
}

}  // namespace tileview
