// The arithmetic and logic family: the eight two-operand operations (ADD OR ADC SBB AND SUB
// XOR CMP) in their register, memory and immediate forms, TEST, INC and DEC, NOT and NEG, and
// the sign extensions CBW and CWD.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

// The operation number is the one the encoding carries (bits 3-5 of 00h-3Fh, or the reg field
// of 80h-83h).
template <Width T>
T combine(Registers& r, unsigned operation, T a, T b) {
  switch (operation & 7) {
    case 0:
      return add_flags<T>(r, a, b, false);
    case 1:
      return logic_flags<T>(r, static_cast<T>(a | b));
    case 2:
      return add_flags<T>(r, a, b, r.flag(flag::carry));
    case 3:
      return sub_flags<T>(r, a, b, r.flag(flag::carry));
    case 4:
      return logic_flags<T>(r, static_cast<T>(a & b));
    case 5:
    case 7:
      return sub_flags<T>(r, a, b, false);
    default:
      return logic_flags<T>(r, static_cast<T>(a ^ b));
  }
}

constexpr unsigned kCompare = 7;

template <Width T>
void combine_into_rm(Cpu& cpu, const Instruction& in, unsigned operation, T source) {
  const Operand op = rm_operand(cpu, in);
  const T result = combine<T>(cpu.regs(), operation, read<T>(cpu, op), source);
  if (operation != kCompare) write<T>(cpu, op, result);
}

template <Width T>
void combine_into_register(Cpu& cpu, unsigned index, unsigned operation, T source) {
  Registers& r = cpu.regs();
  const T result = combine<T>(r, operation, read_register<T>(r, index), source);
  if (operation != kCompare) write_register<T>(r, index, result);
}

// The two-operand encodings 00h-3Dh: the low three bits name the operand layout.
void two_operand(Cpu& cpu, const Instruction& in) {
  const unsigned operation = in.opcode >> 3;
  Registers& r = cpu.regs();
  switch (in.opcode & 7) {
    case 0:
      combine_into_rm<std::uint8_t>(cpu, in, operation, r.byte(in.reg));
      return;
    case 1:
      combine_into_rm<std::uint16_t>(cpu, in, operation, r.word[in.reg]);
      return;
    case 2:
      combine_into_register<std::uint8_t>(cpu, in.reg, operation,
                                          read<std::uint8_t>(cpu, rm_operand(cpu, in)));
      return;
    case 3:
      combine_into_register<std::uint16_t>(cpu, in.reg, operation,
                                           read<std::uint16_t>(cpu, rm_operand(cpu, in)));
      return;
    case 4:
      combine_into_register<std::uint8_t>(cpu, 0, operation,
                                          static_cast<std::uint8_t>(in.immediate));
      return;
    default:
      combine_into_register<std::uint16_t>(cpu, 0, operation, in.immediate);
      return;
  }
}

// INC and DEC are an add or subtract of one that leaves CF alone.
template <Width T>
T step_by_one(Registers& r, T value, bool decrement) {
  const bool carry = r.flag(flag::carry);
  const T result = decrement ? sub_flags<T>(r, value, 1, false) : add_flags<T>(r, value, 1, false);
  r.set_flag(flag::carry, carry);
  return result;
}

template <Width T>
void unary(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const Operand op = rm_operand(cpu, in);
  const T value = read<T>(cpu, op);
  const bool test = in.opcode <= 0xF7;
  switch (in.reg) {
    case 0:
    case 1:  // F6h/F7h reg 1 repeats TEST
      if (test) {
        logic_flags<T>(r, static_cast<T>(value & in.immediate));
      } else {
        write<T>(cpu, op, step_by_one<T>(r, value, in.reg == 1));
      }
      return;
    case 2:
      write<T>(cpu, op, static_cast<T>(~value));
      return;
    default:  // NEG: CF is set unless the operand was zero, which the subtraction gives
      write<T>(cpu, op, sub_flags<T>(r, 0, value, false));
      return;
  }
}

}  // namespace

void execute_arithmetic(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const std::uint8_t op = in.opcode;
  if (op < 0x40) {
    two_operand(cpu, in);
    return;
  }
  if (op < 0x50) {
    const unsigned index = op & 7u;
    r.word[index] = step_by_one<std::uint16_t>(r, r.word[index], op >= 0x48);
    return;
  }
  switch (op) {
    case 0x80:
    case 0x82:
      combine_into_rm<std::uint8_t>(cpu, in, in.reg, static_cast<std::uint8_t>(in.immediate));
      return;
    case 0x81:
      combine_into_rm<std::uint16_t>(cpu, in, in.reg, in.immediate);
      return;
    case 0x83:
      combine_into_rm<std::uint16_t>(cpu, in, in.reg,
                                     sign_extend(static_cast<std::uint8_t>(in.immediate)));
      return;
    case 0x84:
      logic_flags<std::uint8_t>(
          r,
          static_cast<std::uint8_t>(read<std::uint8_t>(cpu, rm_operand(cpu, in)) & r.byte(in.reg)));
      return;
    case 0x85:
      logic_flags<std::uint16_t>(
          r, static_cast<std::uint16_t>(read<std::uint16_t>(cpu, rm_operand(cpu, in)) &
                                        r.word[in.reg]));
      return;
    case 0xA8:
      logic_flags<std::uint8_t>(r, static_cast<std::uint8_t>(r[Reg8::al] & in.immediate));
      return;
    case 0xA9:
      logic_flags<std::uint16_t>(r, static_cast<std::uint16_t>(r[Reg::ax] & in.immediate));
      return;
    case 0x98:
      r[Reg::ax] = sign_extend(r[Reg8::al]);
      return;
    case 0x99:
      r[Reg::dx] = (r[Reg::ax] & 0x8000) != 0 ? 0xFFFF : 0x0000;
      return;
    case 0xF6:
    case 0xFE:
      unary<std::uint8_t>(cpu, in);
      return;
    default:  // F7h and FFh
      unary<std::uint16_t>(cpu, in);
      return;
  }
}

}  // namespace cpu::detail
