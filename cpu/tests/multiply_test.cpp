// MUL, IMUL, DIV and IDIV at both widths, with CF/OF after a multiply, and the divide error:
// interrupt 0 for a zero divisor or a quotient that does not fit (the 8086 refuses 80h and
// 8000h from IDIV), entered with the return address after the division, through the owner,
// through the vector table, or ending the program when neither takes it.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

// One MUL, IMUL, DIV or IDIV by BL or BX: the AX, DX and BX it starts with and the AX and DX it
// must leave.
struct MultiplyCase {
  const char* what;
  Bytes code;
  std::uint16_t ax, dx, bx;
  std::uint16_t ax_out, dx_out;
  // Expected CF and OF after a multiply; for a division it is false and goes unchecked.
  bool carry_and_overflow;
};

// F6/F7 with reg 4-7 and r/m BL or BX.
const Bytes kMulBl{0xF6, 0xE3}, kImulBl{0xF6, 0xEB}, kDivBl{0xF6, 0xF3}, kIdivBl{0xF6, 0xFB};
// The ModR/M reg field picks the operation: E3h is 11 100 011, reg 4 (MUL) with r/m 3; EBh, F3h
// and FBh are reg 5, 6 and 7.
const Bytes kMulBx{0xF7, 0xE3}, kImulBx{0xF7, 0xEB}, kDivBx{0xF7, 0xF3}, kIdivBx{0xF7, 0xFB};

// MUL BL of 80h by 2 gives 0100h, so AH is nonzero and CF/OF are set; IDIV BL of FFF9h (-7) by 2
// gives quotient FDh (-3) and remainder FFh (-1), the remainder taking the dividend's sign.
const MultiplyCase kMultiplyCases[] = {
    {"MUL BL into AH", kMulBl, 0x1180, 0, 0x02, 0x0100, 0, true},
    {"MUL BL within AL", kMulBl, 0x0010, 0, 0x0F, 0x00F0, 0, false},
    {"IMUL BL negative fits", kImulBl, 0x00FF, 0, 0x02, 0xFFFE, 0, false},
    {"IMUL BL of 128 does not fit", kImulBl, 0x0040, 0, 0x02, 0x0080, 0, true},
    {"MUL BX largest", kMulBx, 0xFFFF, 0x1234, 0xFFFF, 0x0001, 0xFFFE, true},
    {"MUL BX within AX", kMulBx, 0x0100, 0x1234, 0x0010, 0x1000, 0x0000, false},
    {"IMUL BX minus one squared", kImulBx, 0xFFFF, 0, 0xFFFF, 0x0001, 0x0000, false},
    {"IMUL BX 8000h by minus one", kImulBx, 0x8000, 0, 0xFFFF, 0x8000, 0x0000, true},
    {"IMUL BX negative fits in AX", kImulBx, 0xFFFD, 0, 0x0003, 0xFFF7, 0xFFFF, false},
    {"DIV BL", kDivBl, 0x0107, 0, 0x10, 0x0710, 0, false},
    {"DIV BL largest quotient", kDivBl, 0x01FE, 0, 0x02, 0x00FF, 0, false},
    {"DIV BX", kDivBx, 0x0000, 0x0001, 0x0002, 0x8000, 0x0000, false},
    {"DIV BX with remainder", kDivBx, 0x0005, 0x0000, 0x0003, 0x0001, 0x0002, false},
    {"IDIV BL truncates toward zero", kIdivBl, 0xFFF9, 0, 0x02, 0xFFFD, 0, false},
    {"IDIV BL by a negative divisor", kIdivBl, 0x0007, 0, 0xFE, 0x01FD, 0, false},
    {"IDIV BL of 127", kIdivBl, 0x007F, 0, 0x01, 0x007F, 0, false},
    {"IDIV BX", kIdivBx, 0xFFF9, 0xFFFF, 0x0002, 0xFFFD, 0xFFFF, false},
    {"IDIV BX of -32767", kIdivBx, 0x8001, 0xFFFF, 0x0001, 0x8001, 0x0000, false},
};

TEST(Multiply, ProductsQuotientsAndRemainders) {
  for (const MultiplyCase& c : kMultiplyCases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    Registers& r = m.regs();
    r[Reg::ax] = c.ax;
    r[Reg::dx] = c.dx;
    r[Reg::bx] = c.bx;
    // Flags start as the opposite of the expected CF/OF, so an instruction that left them alone
    // would fail the check.
    r.set_flags_word(c.carry_and_overflow ? 0 : flag::carry | flag::overflow);
    EXPECT_EQ(m.run().reason, StopReason::budget_spent);
    EXPECT_EQ(r[Reg::ax], c.ax_out);
    EXPECT_EQ(r[Reg::dx], c.dx_out);
    // After a division CF and OF are undefined; after a multiply they tell the high half.
    const bool multiply = (c.code[1] & 0x30) == 0x20;
    if (multiply) {
      EXPECT_EQ(r.flag(flag::carry), c.carry_and_overflow);
      EXPECT_EQ(r.flag(flag::overflow), c.carry_and_overflow);
    }
  }
}

TEST(Multiply, ByteOperandInMemory) {
  // 27h is mod 0, reg 4, r/m 7, the byte at DS:BX, and DS is kSegment; 3 times 55h gives 00FFh.
  Machine m({0xF6, 0x27});  // MUL byte [BX]
  m.regs()[Reg::bx] = 0x0400;
  m.regs()[Reg::ax] = 0x0003;
  m.memory().write8(kSegment, 0x0400, 0x55);
  m.run();
  EXPECT_EQ(m.regs()[Reg::ax], 0x00FF);
}

struct DivideErrorCase {
  const char* what;
  Bytes code;
  std::uint16_t ax, dx, bx;
};

// DIV BL of 0100h by 1 needs quotient 100h, one more than AL holds; DX:AX of 8000:0000h in the
// last IDIV BX is the most negative dword, whose negation does not fit.
const DivideErrorCase kDivideErrors[] = {
    {"DIV BL by zero", kDivBl, 0x0010, 0, 0x00},
    {"DIV BL quotient 100h", kDivBl, 0x0100, 0, 0x01},
    {"IDIV BL quotient 128", kIdivBl, 0x0080, 0, 0x01},
    {"IDIV BL quotient -128, refused by the 8086", kIdivBl, 0xFF80, 0, 0x01},
    {"IDIV BL -32768 by -1", kIdivBl, 0x8000, 0, 0xFF},
    {"DIV BX by zero", kDivBx, 0x0010, 0x0000, 0x0000},
    {"DIV BX quotient 10000h", kDivBx, 0x0000, 0x0001, 0x0001},
    {"IDIV BX quotient -32768, refused by the 8086", kIdivBx, 0x8000, 0xFFFF, 0x0001},
    {"IDIV BX most negative by -1", kIdivBx, 0x0000, 0x8000, 0xFFFF},
    {"IDIV BX by zero", kIdivBx, 0x0001, 0x0000, 0x0000},
};

// Paired below with segment 0123h rather than kSegment, so CS and IP after the step can only have
// come from vector 0.
constexpr std::uint16_t kHandlerOffset = 0x0800;

TEST(Multiply, DivideErrorEntersVectorZeroAfterTheInstruction) {
  for (const DivideErrorCase& c : kDivideErrors) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    Registers& r = m.regs();
    r[Reg::ax] = c.ax;
    r[Reg::dx] = c.dx;
    r[Reg::bx] = c.bx;
    r.set_flags_word(flag::interrupt);
    m.set_vector(0, kHandlerOffset, 0x0123);
    // A budget of one: the failing division and the entry into the handler count as a single step.
    EXPECT_EQ(m.run().reason, StopReason::budget_spent);
    EXPECT_EQ(r[Seg::cs], 0x0123);
    EXPECT_EQ(r.ip, kHandlerOffset);
    // The entry leaves IP, CS and flags from SP upward; the return offset is 0100h plus the
    // instruction's two bytes, past the division rather than at it.
    EXPECT_EQ(m.stack_word(0), kOrigin + c.code.size()) << "return address";
    EXPECT_EQ(m.stack_word(1), kSegment);
    // Only IF was set beforehand, so the pushed word is IF plus the bits that always read as one,
    // while the live IF is cleared.
    EXPECT_EQ(m.stack_word(2), flag::interrupt | flag::fixed_ones);
    EXPECT_FALSE(r.flag(flag::interrupt));
    EXPECT_EQ(r[Reg::ax], c.ax) << "a failed division leaves its operands";
    EXPECT_EQ(r[Reg::dx], c.dx);
  }
}

TEST(Multiply, DivideErrorWithoutAVectorEndsTheProgram) {
  for (const DivideErrorCase& c : kDivideErrors) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    m.regs()[Reg::ax] = c.ax;
    m.regs()[Reg::dx] = c.dx;
    m.regs()[Reg::bx] = c.bx;
    // No handler and vector 0 never written: the run stops with divide_error after the one failing
    // step even though ten were allowed.
    const RunResult result = m.run(10);
    EXPECT_EQ(result.reason, StopReason::divide_error);
    EXPECT_EQ(result.steps, 1u);
    EXPECT_EQ(m.regs()[Reg::sp], 0xFFFE) << "nothing was pushed";
  }
}

TEST(Multiply, OwnerSeesTheDivideErrorFirst) {
  RecordingHandler handler;
  handler.answers[0] = TrapResult::exit;
  // No register is set, so the test relies on BL starting at zero to make DIV BL fail.
  Machine m(kDivBl, &handler);
  const RunResult result = m.run(10);
  EXPECT_EQ(result.reason, StopReason::exited);
  EXPECT_EQ(result.vector, 0);
  EXPECT_EQ(handler.vectors, (std::vector<std::uint8_t>{0}));
  // The owner is asked with IP already past the two-byte division.
  EXPECT_EQ(m.regs().ip, kOrigin + 2);
}

}  // namespace
}  // namespace cpu::testing
