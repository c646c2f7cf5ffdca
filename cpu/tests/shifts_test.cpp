// Shifts and rotates by one and by CL at both widths: results, CF and OF, SF/ZF/PF for the
// shifts only, counts of zero, and counts at and past the operand width, which the 8086 does
// not mask (a processor that masks CL to five bits gives other answers for 33 and 200).
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

// Only these five flags are compared; AF is in none of the checks, so a shift may leave it either
// way.
constexpr std::uint16_t CF = flag::carry;
constexpr std::uint16_t PF = flag::parity;
constexpr std::uint16_t ZF = flag::zero;
constexpr std::uint16_t SF = flag::sign;
constexpr std::uint16_t OF = flag::overflow;
constexpr std::uint16_t kChecked = CF | PF | ZF | SF | OF;

// One case: flags_in becomes the whole flags word, and cl is loaded into CL even for the by-one
// forms, whose expected results show they ignore it.
struct ShiftCase {
  const char* what;
  Bytes code;
  std::uint16_t ax;
  std::uint8_t cl;
  std::uint16_t flags_in;
  std::uint16_t ax_out;
  std::uint16_t flags_out;
};

// Counts are not reduced. SHL AX by 16 on 0001h moves bit 0 into CF on the sixteenth shift, and by
// 33 that bit is shifted out again, leaving CF clear. Rotates through CF span the width plus one
// bits, so RCL AL by 12 equals RCL by 3: A0h with CF set becomes 41h, 83h, then 06h with CF set.
const ShiftCase kShiftCases[] = {
    {"SHL AL,1 carries out the top bit", {0xD0, 0xE0}, 0x0081, 0, 0, 0x0002, CF | OF},
    {"SHL AL,1 into the sign", {0xD0, 0xE0}, 0x0040, 0, CF, 0x0080, OF | SF},
    {"SHR AL,1 sets OF from the old top", {0xD0, 0xE8}, 0x0081, 0, 0, 0x0040, CF | OF},
    {"SAR AL,1 keeps the sign", {0xD0, 0xF8}, 0x0081, 0, OF, 0x00C0, CF | SF | PF},
    {"ROL AL,1 leaves SF ZF PF", {0xD0, 0xC0}, 0x0081, 0, ZF, 0x0003, CF | OF | ZF},
    {"ROR AL,1", {0xD0, 0xC8}, 0x0001, 0, 0, 0x0080, CF | OF},
    {"RCL AL,1 through CF", {0xD0, 0xD0}, 0x0080, 0, 0, 0x0000, CF | OF},
    {"RCR AL,1 through CF", {0xD0, 0xD8}, 0x0001, 0, CF, 0x0080, CF | OF},
    {"SHL AX,1", {0xD1, 0xE0}, 0x4000, 0, 0, 0x8000, OF | SF | PF},
    {"RCR AX,1", {0xD1, 0xD8}, 0x8001, 0, 0, 0x4000, CF | OF},
    {"SHL AX,CL by 4", {0xD3, 0xE0}, 0x1234, 4, 0, 0x2340, CF},
    {"SHL AX,CL by 16 keeps bit 0 in CF", {0xD3, 0xE0}, 0x0001, 16, 0, 0x0000, CF | ZF | PF},
    {"SHL AX,CL by 33 is not masked", {0xD3, 0xE0}, 0xFFFF, 33, 0, 0x0000, ZF | PF},
    {"SHR AX,CL by 1 sets OF as SHR AX,1 does", {0xD3, 0xE8}, 0x8000, 1, 0, 0x4000, OF | PF},
    {"SHR AL,CL by 8", {0xD2, 0xE8}, 0x0080, 8, 0, 0x0000, CF | ZF | PF},
    {"SHR AX,CL by 2", {0xD3, 0xE8}, 0x8003, 2, 0, 0x2000, CF | PF},
    {"SAR AX,CL by 200 fills with the sign", {0xD3, 0xF8}, 0x8000, 200, 0, 0xFFFF, CF | SF | PF},
    {"ROR AX,CL by 4", {0xD3, 0xC8}, 0x1234, 4, 0, 0x4123, 0},
    {"ROL AX,CL by 16 comes full circle", {0xD3, 0xC0}, 0x8001, 16, 0, 0x8001, CF},
    {"RCL AX,CL by 17 comes full circle", {0xD3, 0xD0}, 0x1234, 17, CF, 0x1234, CF},
    {"RCR AL,CL by 9 comes full circle", {0xD2, 0xD8}, 0x005A, 9, 0, 0x005A, 0},
    {"RCL AL,CL by 3", {0xD2, 0xD0}, 0x00A0, 3, CF, 0x0006, CF},
    {"RCL AL,CL by 12 is RCL by 3", {0xD2, 0xD0}, 0x00A0, 12, CF, 0x0006, CF},
    {"SHL AL,CL by 0 changes nothing", {0xD2, 0xE0}, 0x0081, 0, CF | ZF, 0x0081, CF | ZF},
    {"shift of AL leaves AH", {0xD0, 0xE8}, 0xAB02, 0, 0, 0xAB01, 0},
};

TEST(Shifts, ResultsAndFlags) {
  for (const ShiftCase& c : kShiftCases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    m.regs()[Reg::ax] = c.ax;
    m.regs().set(Reg8::cl, c.cl);
    m.regs().set_flags_word(c.flags_in);
    m.run();
    EXPECT_EQ(m.regs()[Reg::ax], c.ax_out);
    // OF is defined for counts of one only.
    const bool by_cl = c.code[0] >= 0xD2;
    // The opcode picks the count: D0h and D1h shift by one, D2h and D3h by CL. A CL of 0 or 1
    // still has OF checked, so a zero count must keep OF clear as it came in.
    const std::uint16_t checked = by_cl && c.cl > 1 ? kChecked & ~OF : kChecked;
    EXPECT_EQ(m.regs().flags & checked, c.flags_out & checked);
  }
}

// The word 4081h at 0300h becomes 8102h with CF clear, then ROR turns the byte 03h at 0302h into
// 81h with CF set; the carry checked is the ROR's, since run(2) executes both instructions.
TEST(Shifts, MemoryOperand) {
  Machine m({0xD1, 0x27, 0xD0, 0x4F, 0x02});  // SHL word [BX],1 ; ROR byte [BX+2],1
  m.regs()[Reg::bx] = 0x0300;
  m.memory().write_block(Memory::linear(kSegment, 0x0300), Bytes{0x81, 0x40, 0x03});
  m.run(2);
  EXPECT_EQ(m.memory().read16(kSegment, 0x0300), 0x8102);
  EXPECT_EQ(m.memory().read8(kSegment, 0x0302), 0x81);
  EXPECT_TRUE(m.regs().flag(flag::carry));
}

}  // namespace
}  // namespace cpu::testing
