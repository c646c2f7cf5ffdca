// The arithmetic and logic family: results and the six arithmetic flags for each operation at
// both widths, the immediate forms and their sign extension, INC/DEC keeping CF, NEG and NOT,
// and every ModR/M addressing form with its default segment and overrides.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

// Short names for the flag bits keep each case of the table below on one row; kAll is the set of
// arithmetic flags that a case compares unless it says otherwise.
constexpr std::uint16_t CF = flag::carry;
constexpr std::uint16_t PF = flag::parity;
constexpr std::uint16_t AF = flag::auxiliary;
constexpr std::uint16_t ZF = flag::zero;
constexpr std::uint16_t SF = flag::sign;
constexpr std::uint16_t OF = flag::overflow;
constexpr std::uint16_t kAll = flag::arithmetic;
// AF is undefined after the logic operations.
constexpr std::uint16_t kLogic = kAll & ~AF;

// One instruction run from a preset AX, BX and FLAGS. Only the flag bits in checked are compared,
// so a case can leave out flags that the operation leaves undefined.
struct AluCase {
  const char* what;
  Bytes code;
  std::uint16_t ax;
  std::uint16_t bx;
  std::uint16_t flags_in;
  std::uint16_t ax_out;
  std::uint16_t flags_out;
  std::uint16_t checked = kAll;
};

// Example, the first row: 7Fh + 01h = 80h turns a positive byte negative, so OF and SF are set.
// The low nibble F + 1 carries, so AF is set. 80h has one set bit, which is odd parity, so PF
// stays clear.
const AluCase kAluCases[] = {
    {"ADD AL,BL signed overflow", {0x00, 0xD8}, 0x007F, 0x01, 0, 0x0080, OF | SF | AF},
    {"ADD AL,BL carry out to zero", {0x00, 0xD8}, 0x00FF, 0x01, 0, 0x0000, CF | ZF | AF | PF},
    {"ADD AL,BL keeps AH", {0x00, 0xD8}, 0x1203, 0x04, 0, 0x1207, 0},
    {"ADD AX,BX carry out", {0x01, 0xD8}, 0xFFFF, 0x0001, 0, 0x0000, CF | ZF | AF | PF},
    {"ADD AX,BX overflow", {0x01, 0xD8}, 0x7FFF, 0x0001, 0, 0x8000, OF | SF | AF | PF},
    {"ADD AL,BL register direction", {0x02, 0xC3}, 0x0001, 0x00FF, 0, 0x0000, CF | ZF | AF | PF},
    {"ADC AL,BL adds the carry", {0x10, 0xD8}, 0x0010, 0x0F, CF, 0x0020, AF},
    {"ADC AX,imm with carry wraps", {0x15, 0xFF, 0xFF}, 0x0000, 0, CF, 0x0000, CF | ZF | AF | PF},
    {"SUB AL,BL borrow", {0x28, 0xD8}, 0x0000, 0x01, 0, 0x00FF, CF | SF | AF | PF},
    {"SUB AL,BL overflow", {0x28, 0xD8}, 0x0080, 0x01, 0, 0x007F, OF | AF},
    {"SUB AX,BX equal", {0x29, 0xD8}, 0x1234, 0x1234, CF, 0x0000, ZF | PF},
    {"SBB AX,BX borrows the carry", {0x19, 0xD8}, 0x0000, 0x0000, CF, 0xFFFF, CF | SF | AF | PF},
    {"SBB AL,imm without carry", {0x1C, 0x01}, 0x0005, 0, 0, 0x0004, 0},
    {"CMP AL,BL leaves AL", {0x38, 0xD8}, 0x0005, 0x05, 0, 0x0005, ZF | PF},
    {"CMP AX,imm below", {0x3D, 0x00, 0x80}, 0x7FFF, 0, 0, 0x7FFF, CF | OF | SF | PF},
    {"AND AL,BL clears CF and OF", {0x20, 0xD8}, 0x00F0, 0x3C, CF | OF, 0x0030, PF, kLogic},
    {"OR AX,imm", {0x0D, 0x01, 0x80}, 0x0000, 0, ZF, 0x8001, SF, kLogic},
    {"XOR AL,AL", {0x30, 0xC0}, 0x12FF, 0, CF, 0x1200, ZF | PF, kLogic},
    {"TEST AL,imm leaves AL", {0xA8, 0x80}, 0x0080, 0, 0, 0x0080, SF, kLogic},
    {"TEST AX,BX", {0x85, 0xD8}, 0x00F0, 0x000F, 0, 0x00F0, ZF | PF, kLogic},
    {"TEST AL,imm through F6h", {0xF6, 0xC0, 0x01}, 0x0003, 0, 0, 0x0003, 0, kLogic},
    {"ADD AL,imm through 80h", {0x80, 0xC0, 0x01}, 0x000F, 0, 0, 0x0010, AF},
    {"ADD AL,imm through 82h", {0x82, 0xC0, 0x01}, 0x000F, 0, 0, 0x0010, AF},
    {"SUB AX,imm16 through 81h", {0x81, 0xE8, 0x00, 0x01}, 0x0100, 0, 0, 0x0000, ZF | PF},
    {"ADD AX,imm8 sign-extended", {0x83, 0xC0, 0xFF}, 0x0001, 0, 0, 0x0000, CF | ZF | AF | PF},
    {"CMP AX,imm8 sign-extended", {0x83, 0xF8, 0xFF}, 0xFFFF, 0, 0, 0xFFFF, ZF | PF},
    {"AND AX,imm8 sign-extended", {0x83, 0xE0, 0xF0}, 0x1234, 0, 0, 0x1230, PF, kLogic},
    {"INC AX keeps CF", {0x40}, 0x7FFF, 0, CF, 0x8000, CF | OF | SF | AF | PF},
    {"DEC AX keeps CF clear", {0x48}, 0x0000, 0, 0, 0xFFFF, SF | AF | PF},
    {"INC AL through FEh", {0xFE, 0xC0}, 0x00FF, 0, CF, 0x0000, CF | ZF | AF | PF},
    {"DEC AX through FFh", {0xFF, 0xC8}, 0x0001, 0, 0, 0x0000, ZF | PF},
    {"NEG AL of 80h overflows", {0xF6, 0xD8}, 0x0080, 0, 0, 0x0080, CF | OF | SF},
    {"NEG AL of 1", {0xF6, 0xD8}, 0x0001, 0, 0, 0x00FF, CF | SF | AF | PF},
    {"NEG AX of 0 clears CF", {0xF7, 0xD8}, 0x0000, 0, CF, 0x0000, ZF | PF},
    {"NOT AX changes no flag", {0xF7, 0xD0}, 0x00FF, 0, kAll, 0xFF00, kAll},
    {"CBW negative", {0x98}, 0x1280, 0, 0, 0xFF80, 0},
    {"CBW positive", {0x98}, 0xFF7F, 0, 0, 0x007F, 0},
};

TEST(Alu, ResultsAndFlags) {
  for (const AluCase& c : kAluCases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    m.regs()[Reg::ax] = c.ax;
    m.regs()[Reg::bx] = c.bx;
    m.regs().set_flags_word(c.flags_in);
    EXPECT_EQ(m.run().reason, StopReason::budget_spent);
    EXPECT_EQ(m.regs()[Reg::ax], c.ax_out);
    // Both sides are masked, so bits of flags_out outside checked do not matter.
    EXPECT_EQ(m.regs().flags & c.checked, c.flags_out & c.checked);
    // IP just past the code shows that the whole instruction was decoded, its immediates and
    // ModR/M bytes included.
    EXPECT_EQ(m.regs().ip, kOrigin + c.code.size());
  }
}

// DX starts at 1234h, so a result of 0000h shows that CWD wrote DX and did not just leave it
// alone.
TEST(Alu, CwdFillsDxWithTheSignOfAx) {
  for (const auto& [ax, dx] :
       {std::pair<std::uint16_t, std::uint16_t>{0x8000, 0xFFFF}, {0x7FFF, 0x0000}}) {
    Machine m({0x99});
    m.regs()[Reg::ax] = ax;
    m.regs()[Reg::dx] = 0x1234;
    m.run();
    EXPECT_EQ(m.regs()[Reg::dx], dx);
    EXPECT_EQ(m.regs()[Reg::ax], ax);
  }
}

// Trace: 10h + 3 = 13h. The word at 0402h is 0100h, and 0100h - 1 = 00FFh, stored low byte first
// as FF 00. CMP leaves 13h in place. FFh + 1 wraps to 00h. run(4) runs exactly the four
// instructions.
TEST(Alu, MemoryOperandIsReadModifiedAndWrittenBack) {
  // ADD [BX],AL ; SUB word [BX+2],1 ; CMP [BX],AL ; INC byte [BX+4]
  Machine m({0x00, 0x07, 0x83, 0x6F, 0x02, 0x01, 0x38, 0x07, 0xFE, 0x47, 0x04});
  m.regs()[Reg::bx] = 0x0400;
  m.regs()[Reg::ax] = 0x0003;
  m.memory().write_block(Memory::linear(kSegment, 0x0400), Bytes{0x10, 0, 0x00, 0x01, 0xFF});
  m.run(4);
  EXPECT_EQ(m.memory().read_block(Memory::linear(kSegment, 0x0400), 5),
            (Bytes{0x13, 0, 0xFF, 0x00, 0x00}));
}

// The word's high byte comes from offset 0000h of the same segment, not from the next linear byte.
// FFh + 01h = 00h with a carry, and 01h + 01h + 1 = 03h.
TEST(Alu, WordOperandAtOffsetFFFFWrapsWithinTheSegment) {
  Machine m({0x01, 0x07});  // ADD [BX],AX
  m.regs()[Reg::bx] = 0xFFFF;
  m.regs()[Reg::ax] = 0x0101;
  m.memory().write8(kSegment, 0xFFFF, 0xFF);
  m.memory().write8(kSegment, 0x0000, 0x01);
  m.run();
  EXPECT_EQ(m.memory().read8(kSegment, 0xFFFF), 0x00);
  EXPECT_EQ(m.memory().read8(kSegment, 0x0000), 0x03);
}

// Every memory form of ModR/M, read with MOV AL,[ea]. BX, SI, DI and BP hold distinct values,
// and a marker byte sits at the address each form must reach through its default segment.
struct AddressCase {
  // segment names the register whose value, with offset, gives the address where the marker is
  // placed.
  Bytes code;
  Seg segment;
  std::uint16_t offset;
};

// Distinct base and index values make a form that adds the wrong register reach a different
// address and miss the marker.
constexpr std::uint16_t kBx = 0x1000, kSi = 0x0020, kDi = 0x0040, kBp = 0x2000;

// r/m 6 with mod 0 is a bare 16-bit address, not [BP]. Forms that use BP default to SS. 8-bit
// displacements are sign-extended, so FFh is -1 and 80h is -128. kBp + F000h = 11000h is cut to 16
// bits, 1000h. The last four rows put the prefixes 26h, 36h, 2Eh and 3Eh in front of the default
// segment.
const AddressCase kAddressCases[] = {
    {{0x8A, 0x00}, Seg::ds, kBx + kSi},
    {{0x8A, 0x01}, Seg::ds, kBx + kDi},
    {{0x8A, 0x02}, Seg::ss, kBp + kSi},
    {{0x8A, 0x03}, Seg::ss, kBp + kDi},
    {{0x8A, 0x04}, Seg::ds, kSi},
    {{0x8A, 0x05}, Seg::ds, kDi},
    {{0x8A, 0x06, 0x34, 0x12}, Seg::ds, 0x1234},
    {{0x8A, 0x07}, Seg::ds, kBx},
    {{0x8A, 0x40, 0xFF}, Seg::ds, kBx + kSi - 1},
    {{0x8A, 0x41, 0x10}, Seg::ds, kBx + kDi + 0x10},
    {{0x8A, 0x42, 0x80}, Seg::ss, kBp + kSi - 0x80},
    {{0x8A, 0x43, 0x7F}, Seg::ss, kBp + kDi + 0x7F},
    {{0x8A, 0x44, 0x01}, Seg::ds, kSi + 1},
    {{0x8A, 0x45, 0x02}, Seg::ds, kDi + 2},
    {{0x8A, 0x46, 0x03}, Seg::ss, kBp + 3},
    {{0x8A, 0x47, 0x04}, Seg::ds, kBx + 4},
    {{0x8A, 0x80, 0x00, 0x01}, Seg::ds, kBx + kSi + 0x100},
    {{0x8A, 0x81, 0x00, 0x02}, Seg::ds, kBx + kDi + 0x200},
    {{0x8A, 0x82, 0x00, 0x03}, Seg::ss, kBp + kSi + 0x300},
    {{0x8A, 0x83, 0x00, 0x04}, Seg::ss, kBp + kDi + 0x400},
    {{0x8A, 0x84, 0x00, 0x05}, Seg::ds, kSi + 0x500},
    {{0x8A, 0x85, 0x00, 0x06}, Seg::ds, kDi + 0x600},
    {{0x8A, 0x86, 0x00, 0xF0}, Seg::ss, static_cast<std::uint16_t>(kBp + 0xF000)},
    {{0x8A, 0x87, 0x00, 0x07}, Seg::ds, kBx + 0x700},
    {{0x26, 0x8A, 0x46, 0x03}, Seg::es, kBp + 3},
    {{0x36, 0x8A, 0x07}, Seg::ss, kBx},
    {{0x2E, 0x8A, 0x02}, Seg::cs, kBp + kSi},
    {{0x3E, 0x8A, 0x43, 0x7F}, Seg::ds, kBp + kDi + 0x7F},
};

TEST(Alu, EveryAddressingFormReachesItsSegmentAndOffset) {
  for (const AddressCase& c : kAddressCases) {
    SCOPED_TRACE(::testing::PrintToString(c.code));
    Machine m(c.code);
    Registers& r = m.regs();
    r[Reg::bx] = kBx;
    r[Reg::si] = kSi;
    r[Reg::di] = kDi;
    r[Reg::bp] = kBp;
    // The segment registers hold different values, so a read through the wrong segment register
    // lands on another address and misses the marker.
    r.segment = {0x3000, kSegment, 0x5000, 0x6000};
    // The marker is written through the segment the case names, so only a form that picks that
    // segment and offset reads A5h into AL.
    m.memory().write8(r[c.segment], c.offset, 0xA5);
    m.run();
    EXPECT_EQ(r[Reg8::al], 0xA5);
  }
}

// BX + SI + 2 = FFFFh + 1 + 2 = 10002h. Kept to 16 bits this is 0002h, where the marker is.
TEST(Alu, EffectiveAddressWrapsAtTheSegmentEnd) {
  Machine m({0x8A, 0x40, 0x02});  // MOV AL,[BX+SI+2]
  m.regs()[Reg::bx] = 0xFFFF;
  m.regs()[Reg::si] = 0x0001;
  m.memory().write8(kSegment, 0x0002, 0x5A);
  m.run();
  EXPECT_EQ(m.regs()[Reg8::al], 0x5A);
}

}  // namespace
}  // namespace cpu::testing
