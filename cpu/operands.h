// Where a decoded instruction's operands live: the effective address of a ModR/M memory
// operand (with its default segment and any override) or a register, read and written at
// either width. Shared by every executor; inline because it runs on every instruction.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpu/cpu.h"

namespace cpu::detail {

template <class T>
concept Width = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>;

template <Width T>
inline constexpr T kSignBit = static_cast<T>(T{1} << (sizeof(T) * 8 - 1));

struct Address {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The segment an instruction addresses its data through: an override prefix wins.
inline std::uint16_t data_segment(const Registers& r, const Instruction& in, Seg natural) {
  return r[in.segment_override.value_or(natural)];
}

inline Address effective_address(const Registers& r, const Instruction& in) {
  std::uint16_t offset = 0;
  Seg segment = Seg::ds;
  switch (in.rm) {
    case 0:
      offset = static_cast<std::uint16_t>(r[Reg::bx] + r[Reg::si]);
      break;
    case 1:
      offset = static_cast<std::uint16_t>(r[Reg::bx] + r[Reg::di]);
      break;
    case 2:
      offset = static_cast<std::uint16_t>(r[Reg::bp] + r[Reg::si]);
      segment = Seg::ss;
      break;
    case 3:
      offset = static_cast<std::uint16_t>(r[Reg::bp] + r[Reg::di]);
      segment = Seg::ss;
      break;
    case 4:
      offset = r[Reg::si];
      break;
    case 5:
      offset = r[Reg::di];
      break;
    case 6:
      // With mod 0 this slot is a direct address, carried in the displacement.
      if (in.mod != 0) {
        offset = r[Reg::bp];
        segment = Seg::ss;
      }
      break;
    default:
      offset = r[Reg::bx];
      break;
  }
  return {data_segment(r, in, segment), static_cast<std::uint16_t>(offset + in.displacement)};
}

// The ModR/M r/m operand, resolved once so a read-modify-write addresses memory once.
struct Operand {
  bool in_register;
  std::uint8_t index;
  Address address;
};

inline Operand rm_operand(const Cpu& cpu, const Instruction& in) {
  if (in.mod == 3) return {true, in.rm, {}};
  return {false, 0, effective_address(cpu.regs(), in)};
}

template <Width T>
T read_register(const Registers& r, unsigned index) {
  if constexpr (sizeof(T) == 1) {
    return r.byte(index);
  } else {
    return r.word[index & 7];
  }
}

template <Width T>
void write_register(Registers& r, unsigned index, T value) {
  if constexpr (sizeof(T) == 1) {
    r.set_byte(index, value);
  } else {
    r.word[index & 7] = value;
  }
}

template <Width T>
T read_memory(const Memory& m, Address a) {
  if constexpr (sizeof(T) == 1) {
    return m.read8(a.segment, a.offset);
  } else {
    return m.read16(a.segment, a.offset);
  }
}

template <Width T>
void write_memory(Memory& m, Address a, T value) {
  if constexpr (sizeof(T) == 1) {
    m.write8(a.segment, a.offset, value);
  } else {
    m.write16(a.segment, a.offset, value);
  }
}

template <Width T>
T read(const Cpu& cpu, const Operand& op) {
  return op.in_register ? read_register<T>(cpu.regs(), op.index)
                        : read_memory<T>(cpu.memory(), op.address);
}

template <Width T>
void write(Cpu& cpu, const Operand& op, T value) {
  if (op.in_register) {
    write_register<T>(cpu.regs(), op.index, value);
  } else {
    write_memory<T>(cpu.memory(), op.address, value);
  }
}

inline std::uint16_t sign_extend(std::uint8_t value) {
  return static_cast<std::uint16_t>(static_cast<std::int8_t>(value));
}

}  // namespace cpu::detail
