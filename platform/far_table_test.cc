#include "platform/far_table.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The tool's largest table: 32767 slots of 12 bytes.
constexpr uint32_t kSlots = 32767;
constexpr uint32_t kSlotSize = 12;

TEST(FarTable, NewTableIsZeroAndKeepsEveryValue) {
  FarTable table;
  ASSERT_TRUE(table.allocate(kSlots, kSlotSize));
  EXPECT_EQ(table.count(), kSlots);
  EXPECT_EQ(table.get32(kSlots - 1, 8), 0u);
  for (uint32_t i = 0; i < kSlots; ++i) {
    table.set32(i, 0, i * 2654435761u);
    table.set16(i, 4, static_cast<uint16_t>(i ^ 0x5A5A));
    table.set16(i, 6, static_cast<uint16_t>(~i));
    table.set32(i, 8, ~i);
  }
  for (uint32_t i = 0; i < kSlots; ++i) {
    ASSERT_EQ(table.get32(i, 0), i * 2654435761u) << i;
    ASSERT_EQ(table.get16(i, 4), static_cast<uint16_t>(i ^ 0x5A5A)) << i;
    ASSERT_EQ(table.get16(i, 6), static_cast<uint16_t>(~i)) << i;
    ASSERT_EQ(table.get32(i, 8), ~i) << i;
  }
}

// Whole runs of elements move as the bytes of the files; what lies outside
// the table is neither read nor written.
TEST(FarTable, ElementsMoveAsTheirBytes) {
  FarTable table;
  ASSERT_TRUE(table.allocate(5, 2));
  const uint8_t in[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  table.set_elements(1, 3, in);
  EXPECT_EQ(table.get16(0), 0);
  EXPECT_EQ(table.get16(1), 0x0201);
  EXPECT_EQ(table.get16(3), 0x0605);
  table.set_elements(4, 3, in);  // one inside, two past the end
  EXPECT_EQ(table.get16(4), 0x0201);
  uint8_t out[8];
  std::fill(out, out + 8, 0xEE);
  table.get_elements(3, 4, out);  // two inside, two past the end
  const uint8_t expected[8] = {0x05, 0x06, 0x01, 0x02, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(out, out + 8, expected));
  table.get_elements(9, 1, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

// The same bytes on every host: what one host writes as 32 bits, another
// reads back as two 16-bit halves, low half first.
TEST(FarTable, ValuesAreLittleEndian) {
  FarTable table;
  ASSERT_TRUE(table.allocate(2, 8));
  table.set32(1, 2, 0x11223344u);
  EXPECT_EQ(table.get16(1, 2), 0x3344);
  EXPECT_EQ(table.get16(1, 4), 0x1122);
  EXPECT_EQ(table.get32(1, 0), 0x33440000u);
}

// Nothing outside the table is read or written: a value across the end of
// an element or past the last one reads 0 and is dropped.
TEST(FarTable, ValuesOutsideTheTableAreIgnored) {
  struct Case {
    uint32_t index;
    uint32_t offset;
    int width;
  };
  const Case cases[] = {{3, 0, 32}, {1, 2, 32}, {0, 1, 32}, {0, 0xFFFFFFFFu, 32}, {0xFFFFFFFFu, 0, 32},
                        {3, 0, 16}, {2, 3, 16}, {0, 0xFFFFFFFFu, 16}};
  FarTable table;
  ASSERT_TRUE(table.allocate(3, 4));
  for (uint32_t i = 0; i < 3; ++i) table.set32(i, 0, 0xA5A5A5A5u);
  for (const Case& c : cases) {
    if (c.width == 32) {
      table.set32(c.index, c.offset, 0x12345678u);
      EXPECT_EQ(table.get32(c.index, c.offset), 0u) << c.index << "/" << c.offset;
    } else {
      table.set16(c.index, c.offset, 0x1234);
      EXPECT_EQ(table.get16(c.index, c.offset), 0u) << c.index << "/" << c.offset;
    }
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(table.get32(i, 0), 0xA5A5A5A5u) << i;
}

TEST(FarTable, ImpossibleSizesAreRefused) {
  FarTable table;
  EXPECT_FALSE(table.allocate(0, 12));
  EXPECT_FALSE(table.allocate(12, 0));
  EXPECT_FALSE(table.allocate(0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_EQ(table.count(), 0u);
}

TEST(FarTable, AllocatingAgainStartsFromZeros) {
  FarTable table;
  ASSERT_TRUE(table.allocate(4, 4));
  table.set32(2, 0, 7);
  ASSERT_TRUE(table.allocate(4, 4));
  EXPECT_EQ(table.get32(2, 0), 0u);
  table.release();
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.get32(0, 0), 0u);
}

}  // namespace
}  // namespace platform
