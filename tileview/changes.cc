/*
 * Compares two versions of a slot and puts the result into one line of text. describe_change takes
 * its facts from compare_slots and joins those that apply in a fixed order: size, pixels,
 * attribute.
 */
#include "tileview/changes.h"

#include "platform/text.h"

namespace tileview {

namespace {

std::string size_text(const Tile& t) { return platform::decimal(t.width) + "x" + platform::decimal(t.height); }

std::string word_text(uint32_t word) { return "0x" + platform::hexadecimal(word, 8); }

}  // namespace

SlotChange compare_slots(const Tile& before, const Tile& after) {
  SlotChange c;
  c.sizes = before.width != after.width || before.height != after.height;
  c.attribute = before.attribute != after.attribute;
  // Bytes at one index stand for the same pixel only while both sizes match, so a resized slot
  // keeps both counts at 0 and any() relies on `sizes` to report it.
  if (!c.sizes) {
    c.pixel_total = static_cast<int64_t>(after.pixels.size());
    for (size_t i = 0; i < after.pixels.size() && i < before.pixels.size(); ++i) {
      if (before.pixels[i] != after.pixels[i]) ++c.pixels_differing;
    }
  }
  return c;
}

std::string describe_change(const Tile& before, const Tile& after) {
  SlotChange c = compare_slots(before, after);
  if (!c.any()) return "nothing differs from the copy";
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (c.sizes) add("size " + size_text(before) + " -> " + size_text(after));
  if (c.pixels_differing > 0) {
    add("pixels " + platform::decimal(c.pixels_differing) + " of " + platform::decimal(c.pixel_total) + " bytes");
  }
  if (c.attribute) add("attribute " + word_text(before.attribute) + " -> " + word_text(after.attribute));
  return text;
}

}  // namespace tileview
