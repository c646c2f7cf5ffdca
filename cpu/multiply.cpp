// MUL, IMUL, DIV and IDIV (group F6h/F7h, reg 4-7). A product is twice the operand width, in
// AX or DX:AX; a division that by zero or by its quotient's size cannot fit raises interrupt 0.
// The 8086 refuses the most negative quotient (80h, 8000h) of IDIV, and so does this core.
// Behind a REP or REPNE prefix the 8086's IDIV gives the quotient negated (the prefix flips
// the sign its microcode applies at the end); the remainder is the same.
// Flags the 8086 leaves undefined (SF ZF AF PF after a multiply, all six after a divide) keep
// their previous values.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

constexpr std::uint8_t kDivideError = 0;

void set_carry_and_overflow(Registers& r, bool on) {
  r.set_flag(flag::carry, on);
  r.set_flag(flag::overflow, on);
}

void multiply_divide_byte(Cpu& cpu, unsigned operation, std::uint8_t source, bool negate) {
  Registers& r = cpu.regs();
  const std::uint16_t ax = r[Reg::ax];
  switch (operation) {
    case 4: {
      r[Reg::ax] = static_cast<std::uint16_t>(r[Reg8::al] * source);
      set_carry_and_overflow(r, r[Reg8::ah] != 0);
      return;
    }
    case 5: {
      const int product = static_cast<std::int8_t>(r[Reg8::al]) * static_cast<std::int8_t>(source);
      r[Reg::ax] = static_cast<std::uint16_t>(product);
      set_carry_and_overflow(r, product != static_cast<std::int8_t>(product));
      return;
    }
    case 6: {
      if (source == 0 || ax / source > 0xFF) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      r.set(Reg8::al, static_cast<std::uint8_t>(ax / source));
      r.set(Reg8::ah, static_cast<std::uint8_t>(ax % source));
      return;
    }
    default: {
      const int dividend = static_cast<std::int16_t>(ax);
      const int divisor = static_cast<std::int8_t>(source);
      if (divisor == 0) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      const int quotient = dividend / divisor;
      if (quotient > 0x7F || quotient < -0x7F) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      r.set(Reg8::al, static_cast<std::uint8_t>(negate ? -quotient : quotient));
      r.set(Reg8::ah, static_cast<std::uint8_t>(dividend % divisor));
      return;
    }
  }
}

void multiply_divide_word(Cpu& cpu, unsigned operation, std::uint16_t source, bool negate) {
  Registers& r = cpu.regs();
  const std::uint32_t dx_ax = (std::uint32_t{r[Reg::dx]} << 16) | r[Reg::ax];
  auto store_pair = [&r](std::uint32_t value) {
    r[Reg::ax] = static_cast<std::uint16_t>(value);
    r[Reg::dx] = static_cast<std::uint16_t>(value >> 16);
  };
  switch (operation) {
    case 4: {
      store_pair(std::uint32_t{r[Reg::ax]} * source);
      set_carry_and_overflow(r, r[Reg::dx] != 0);
      return;
    }
    case 5: {
      const std::int32_t product =
          std::int32_t{static_cast<std::int16_t>(r[Reg::ax])} * static_cast<std::int16_t>(source);
      store_pair(static_cast<std::uint32_t>(product));
      set_carry_and_overflow(r, product != static_cast<std::int16_t>(product));
      return;
    }
    case 6: {
      if (source == 0 || dx_ax / source > 0xFFFF) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      r[Reg::ax] = static_cast<std::uint16_t>(dx_ax / source);
      r[Reg::dx] = static_cast<std::uint16_t>(dx_ax % source);
      return;
    }
    default: {
      // 64 bits, so that -2^31 / -1 is an ordinary overflow and not undefined behaviour.
      const std::int64_t dividend = static_cast<std::int32_t>(dx_ax);
      const std::int64_t divisor = static_cast<std::int16_t>(source);
      if (divisor == 0) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      const std::int64_t quotient = dividend / divisor;
      if (quotient > 0x7FFF || quotient < -0x7FFF) {
        cpu.raise_interrupt(kDivideError);
        return;
      }
      r[Reg::ax] = static_cast<std::uint16_t>(negate ? -quotient : quotient);
      r[Reg::dx] = static_cast<std::uint16_t>(dividend % divisor);
      return;
    }
  }
}

}  // namespace

void execute_multiply(Cpu& cpu, const Instruction& in) {
  const Operand op = rm_operand(cpu, in);
  const bool negate = in.repeat != Repeat::none;
  if (in.opcode == 0xF6) {
    multiply_divide_byte(cpu, in.reg, read<std::uint8_t>(cpu, op), negate);
  } else {
    multiply_divide_word(cpu, in.reg, read<std::uint16_t>(cpu, op), negate);
  }
}

}  // namespace cpu::detail
