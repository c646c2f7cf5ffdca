// Shifts and rotates (group D0h-D3h): ROL ROR RCL RCR SHL SHR SAR, by one or by CL, and the
// 8086's undocumented reg 6, which sets the operand to all ones (not at all for a CL of 0). The
// 8086 does not mask CL, so a count of 200 really shifts 200 times; each operation is reduced to
// the count at which further steps change nothing, which keeps the work per instruction bounded. OF
// follows the one-step rule of the last step for every count; a count of zero changes no flags. AF
// is undefined after a shift and keeps its value.
#include <algorithm>
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

template <Width T>
bool top_bit(T value) {
  return (value & kSignBit<T>) != 0;
}

template <Width T>
bool second_bit(T value) {
  return (value & (kSignBit<T> >> 1)) != 0;
}

template <Width T>
T rotate_or_shift(Registers& r, unsigned operation, T value, unsigned count) {
  constexpr unsigned kBits = sizeof(T) * 8;
  if (count == 0) return value;
  bool carry = r.flag(flag::carry);
  bool overflow = false;
  switch (operation) {
    case 0: {  // ROL
      const unsigned n = count % kBits;
      if (n != 0) value = static_cast<T>((value << n) | (value >> (kBits - n)));
      carry = (value & 1) != 0;
      overflow = top_bit(value) != carry;
      break;
    }
    case 1: {  // ROR
      const unsigned n = count % kBits;
      if (n != 0) value = static_cast<T>((value >> n) | (value << (kBits - n)));
      carry = top_bit(value);
      overflow = top_bit(value) != second_bit(value);
      break;
    }
    case 2: {  // RCL: a ring of kBits + 1 bits through CF
      for (unsigned i = count % (kBits + 1); i > 0; --i) {
        const bool out = top_bit(value);
        value = static_cast<T>((value << 1) | (carry ? 1 : 0));
        carry = out;
      }
      overflow = top_bit(value) != carry;
      break;
    }
    case 3: {  // RCR
      for (unsigned i = count % (kBits + 1); i > 0; --i) {
        const bool out = (value & 1) != 0;
        value = static_cast<T>((value >> 1) | (carry ? kSignBit<T> : 0));
        carry = out;
      }
      overflow = top_bit(value) != second_bit(value);
      break;
    }
    case 4: {  // SHL, SAL: past kBits + 1 steps both value and CF are zero
      for (unsigned i = std::min(count, kBits + 1); i > 0; --i) {
        carry = top_bit(value);
        value = static_cast<T>(value << 1);
      }
      overflow = top_bit(value) != carry;
      break;
    }
    case 5: {  // SHR: OF is the top bit before the last step, so only a count of one sets it
      overflow = count == 1 && top_bit(value);
      for (unsigned i = std::min(count, kBits + 1); i > 0; --i) {
        carry = (value & 1) != 0;
        value = static_cast<T>(value >> 1);
      }
      break;
    }
    case 6: {  // SETMO (undocumented): all ones, flags as an OR that gives them
      set_flags(r, flag::arithmetic, result_flags(static_cast<T>(~T{0})));
      return static_cast<T>(~T{0});
    }
    default: {  // SAR: after kBits steps every bit is a copy of the sign
      for (unsigned i = std::min(count, kBits); i > 0; --i) {
        carry = (value & 1) != 0;
        value = static_cast<T>((value >> 1) | (value & kSignBit<T>));
      }
      break;
    }
  }
  std::uint16_t f = 0;
  if (carry) f |= flag::carry;
  if (overflow) f |= flag::overflow;
  if (operation >= 4) {
    set_flags(r, flag::carry | flag::overflow | flag::sign | flag::zero | flag::parity,
              static_cast<std::uint16_t>(f | result_flags(value)));
  } else {
    set_flags(r, flag::carry | flag::overflow, f);
  }
  return value;
}

template <Width T>
void shift_operand(Cpu& cpu, const Instruction& in, unsigned count) {
  const Operand op = rm_operand(cpu, in);
  write<T>(cpu, op, rotate_or_shift<T>(cpu.regs(), in.reg, read<T>(cpu, op), count));
}

}  // namespace

void execute_shift(Cpu& cpu, const Instruction& in) {
  const unsigned count = in.opcode >= 0xD2 ? cpu.regs()[Reg8::cl] : 1u;
  if ((in.opcode & 1) == 0) {
    shift_operand<std::uint8_t>(cpu, in, count);
  } else {
    shift_operand<std::uint16_t>(cpu, in, count);
  }
}

}  // namespace cpu::detail
