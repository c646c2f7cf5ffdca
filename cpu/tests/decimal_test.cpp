// The decimal adjusts after packed and unpacked BCD arithmetic, and AAM/AAD around a multiply
// and before a divide. AAA and AAS adjust AL alone and carry into AH separately, as the 8086
// does (AL = FAh gives AH + 1, where later processors give AH + 2).
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

constexpr std::uint16_t CF = flag::carry;
constexpr std::uint16_t PF = flag::parity;
constexpr std::uint16_t AF = flag::auxiliary;
constexpr std::uint16_t ZF = flag::zero;
constexpr std::uint16_t SF = flag::sign;

struct DecimalCase {
  const char* what;
  Bytes code;
  std::uint16_t ax;
  std::uint16_t flags_in;
  std::uint16_t ax_out;
  std::uint16_t flags_out;
  std::uint16_t checked;  // the flags the instruction defines
};

constexpr std::uint16_t kAdjust = CF | AF | SF | ZF | PF;
constexpr std::uint16_t kAscii = CF | AF;
constexpr std::uint16_t kResult = SF | ZF | PF;

const DecimalCase kDecimalCases[] = {
    {"DAA low digit", {0x27}, 0x000F, 0, 0x0015, AF, kAdjust},
    {"DAA both digits", {0x27}, 0x009A, 0, 0x0000, CF | AF | ZF | PF, kAdjust},
    {"DAA after a half carry", {0x27}, 0x0012, AF, 0x0018, AF | PF, kAdjust},
    {"DAA after a carry", {0x27}, 0x0073, CF, 0x00D3, CF | SF, kAdjust},
    {"DAA of valid BCD", {0x27}, 0x0045, CF, 0x00A5, CF | SF | PF, kAdjust},
    {"DAA leaves AH", {0x27}, 0x3309, 0, 0x3309, PF, kAdjust},
    {"DAS low digit", {0x2F}, 0x000F, AF, 0x0009, AF | PF, kAdjust},
    {"DAS after a borrow", {0x2F}, 0x00FF, CF | AF, 0x0099, CF | AF | SF | PF, kAdjust},
    {"DAS of valid BCD", {0x2F}, 0x0042, 0, 0x0042, PF, kAdjust},
    {"AAA adjusts", {0x37}, 0x000B, 0, 0x0101, CF | AF, kAscii},
    {"AAA of FAh adds one to AH", {0x37}, 0x00FA, 0, 0x0100, CF | AF, kAscii},
    {"AAA without adjustment clears the high digit", {0x37}, 0x0735, CF, 0x0705, 0, kAscii},
    {"AAS adjusts", {0x3F}, 0x05FF, AF, 0x0409, CF | AF, kAscii},
    {"AAS without adjustment", {0x3F}, 0x0504, CF, 0x0504, 0, kAscii},
    {"AAM base ten", {0xD4, 0x0A}, 0x003F, 0, 0x0603, PF, kResult},
    {"AAM base sixteen", {0xD4, 0x10}, 0x003F, 0, 0x030F, PF, kResult},
    {"AAM of zero", {0xD4, 0x0A}, 0x1200, 0, 0x0000, ZF | PF, kResult},
    {"AAD base ten", {0xD5, 0x0A}, 0x0603, 0, 0x003F, PF, kResult},
    {"AAD wraps in AL", {0xD5, 0x0A}, 0x1A06, 0, 0x000A, PF, kResult},
    {"AAD base sixteen", {0xD5, 0x10}, 0x0809, 0, 0x0089, SF, kResult},
};

TEST(Decimal, AdjustsAndFlags) {
  for (const DecimalCase& c : kDecimalCases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    m.regs()[Reg::ax] = c.ax;
    m.regs().set_flags_word(c.flags_in);
    m.run();
    EXPECT_EQ(m.regs()[Reg::ax], c.ax_out);
    EXPECT_EQ(m.regs().flags & c.checked, c.flags_out & c.checked);
  }
}

TEST(Decimal, PackedAdditionAcrossTwoBytes) {
  // 1999 + 0001 in packed BCD: MOV AL,99h ; ADD AL,01h ; DAA ; MOV BL,AL ;
  // MOV AL,19h ; ADC AL,00h ; DAA  ->  AL:BL = 20:00
  Machine m({0xB0, 0x99, 0x04, 0x01, 0x27, 0x88, 0xC3, 0xB0, 0x19, 0x14, 0x00, 0x27});
  m.run(7);
  EXPECT_EQ(m.regs()[Reg8::al], 0x20);
  EXPECT_EQ(m.regs()[Reg8::bl], 0x00);
  EXPECT_FALSE(m.regs().flag(flag::carry));
}

}  // namespace
}  // namespace cpu::testing
