// The address space: 20-bit addresses that wrap at 1 MB, and words at the last offset of a
// segment taking their high byte from the segment's first offset.
#include "cpu/memory.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <vector>

namespace cpu {
namespace {

TEST(Memory, SegmentAndOffsetWrapAtOneMegabyte) {
  Memory m;
  EXPECT_EQ(Memory::linear(0xFFFF, 0x0010), 0x00000u);
  EXPECT_EQ(Memory::linear(0xFFFF, 0xFFFF), 0x0FFEFu);
  EXPECT_EQ(Memory::linear(0x1234, 0x5678), 0x179B8u);
  m.write8(0xFFFF, 0x0010, 0xAB);
  EXPECT_EQ(m.read8(0x00000), 0xAB);
}

TEST(Memory, WordAtLastOffsetWrapsWithinTheSegment) {
  Memory m;
  m.write16(0x2000, 0xFFFF, 0x1234);
  EXPECT_EQ(m.read8(0x2000, 0xFFFF), 0x34);
  EXPECT_EQ(m.read8(0x2000, 0x0000), 0x12);
  EXPECT_EQ(m.read8(Memory::linear(0x2000, 0xFFFF) + 1), 0x00) << "the next paragraph is untouched";
  EXPECT_EQ(m.read16(0x2000, 0xFFFF), 0x1234);
}

TEST(Memory, BlocksRunOnThroughLinearAddressesAndWrap) {
  Memory m;
  const std::vector<std::uint8_t> data{1, 2, 3, 4};
  m.write_block(Memory::kSize - 2, data);
  EXPECT_EQ(m.read_block(Memory::kSize - 2, 4), data);
  EXPECT_EQ(m.read8(0x00001), 4);
  m.clear();
  EXPECT_EQ(m.read_block(Memory::kSize - 2, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// A block written over decoded code notes the pages it changed code in, and only those.
TEST(Memory, BlocksWrittenOverCodeNoteItsPages) {
  Memory m;
  m.mark_code(0x5010);
  m.mark_code(0xFFFFF);
  const std::vector<std::uint8_t> data(0x3000, 0xAA);
  m.write_block(0x4800, data);  // pages 4 to 7; code only in page 5
  EXPECT_TRUE(m.code_written());
  std::bitset<Memory::kPages> expected;
  expected.set(5);
  EXPECT_EQ(m.take_written_pages(), expected);
  m.write_block(0x6000, data);  // no code there
  EXPECT_TRUE(m.take_written_pages().none());
  m.write_block(Memory::kSize - 1, std::vector<std::uint8_t>{1, 2});  // wraps: last page and 0
  expected.reset();
  expected.set(Memory::kPages - 1);
  EXPECT_EQ(m.take_written_pages(), expected);
}

}  // namespace
}  // namespace cpu
