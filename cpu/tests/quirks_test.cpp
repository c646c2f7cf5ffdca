// Where the 8086 itself differs from what its manuals and later processors describe: DAA and
// DAS after a half carry, AAM by zero, and IDIV behind a repeat prefix. Cases marked
// "recorded" are instructions run on a real 8086; the others follow the same rule.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

constexpr std::uint16_t kHandlerOffset = 0x0800;
// The flags a recorded case defines after DAA and DAS: all but OF.
constexpr std::uint16_t kAdjustMask = 0xF7FF;

struct QuirkCase {
  const char* what;
  Bytes code;
  std::uint16_t ax, dx, flags;
  std::uint16_t ax_out, dx_out, flags_out;
  std::uint16_t mask;
};

const QuirkCase kQuirks[] = {
    {"DAA with AF set and AL in 9Ah-9Fh adds no 60h and leaves CF clear (recorded)",
     {0x27}, 0xD99C, 0, 0xF412, 0xD9A2, 0, 0xF492, kAdjustMask},
    {"DAS with AF set and AL in 9Ah-9Fh takes no 60h and leaves CF clear",
     {0x2F}, 0x009C, 0, 0xF012, 0x0096, 0, 0xF096, kAdjustMask},
    {"DAS with AF set and a low digit below 6 leaves CF clear (recorded)",
     {0x2F}, 0x0000, 0, 0xF012, 0x00FA, 0, 0xF096, kAdjustMask},
    {"IDIV DH behind REPNE gives the quotient negated (recorded)",
     {0xF2, 0xF6, 0xFE}, 0xE306, 0x8E00, 0xF002, 0xF8BF, 0x8E00, 0xF002, 0},
    {"IDIV CX behind REP gives the quotient negated",
     {0xF3, 0xF7, 0xF9}, 0x0007, 0x0000, 0xF002, 0xFFFE, 0x0001, 0xF002, 0},
};

TEST(Quirks, RecordedResults) {
  for (const QuirkCase& c : kQuirks) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    Registers& r = m.regs();
    r[Reg::ax] = c.ax;
    r[Reg::dx] = c.dx;
    r[Reg::cx] = 3;
    r.set_flags_word(c.flags);
    m.run();
    EXPECT_EQ(r[Reg::ax], c.ax_out);
    EXPECT_EQ(r[Reg::dx], c.dx_out);
    if (c.mask != 0) {
      EXPECT_EQ(r.flags & c.mask, c.flags_out & c.mask);
    }
    EXPECT_EQ(r.ip, kOrigin + c.code.size());
  }
}

TEST(Quirks, AamByZeroPushesTheFlagsOfAZeroResult) {  // recorded
  Machine m({0xD4, 0x00});
  Registers& r = m.regs();
  r[Reg::ax] = 0xFCB0;
  r.set_flags_word(0xF417);
  m.set_vector(0, kHandlerOffset, 0x0123);
  m.run();
  EXPECT_EQ(r[Seg::cs], 0x0123);
  EXPECT_EQ(r.ip, kHandlerOffset);
  EXPECT_EQ(m.stack_word(0), kOrigin + 2) << "return address";
  EXPECT_EQ(m.stack_word(2) & 0xFF, 0x46) << "ZF and PF set; SF, AF and CF clear";
  EXPECT_EQ(r[Reg::ax], 0xFCB0);
}

}  // namespace
}  // namespace cpu::testing
