// The arithmetic flags as the 8086 computes them, for additions, subtractions and results of
// logic at byte and word width. Every family that sets CF..OF from a result goes through
// these, so one definition of each flag serves ALU, string compares and adjusts alike.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/operands.h"
#include "cpu/registers.h"

namespace cpu::detail {

inline bool even_parity(std::uint8_t low_byte) { return (std::popcount(low_byte) & 1) == 0; }

// SF, ZF and PF from a result; PF looks at the low byte only, as on the 8086.
template <Width T>
std::uint16_t result_flags(T result) {
  std::uint16_t f = 0;
  if (result == 0) f |= flag::zero;
  if ((result & kSignBit<T>) != 0) f |= flag::sign;
  if (even_parity(static_cast<std::uint8_t>(result))) f |= flag::parity;
  return f;
}

inline void set_flags(Registers& r, std::uint16_t mask, std::uint16_t values) {
  r.flags = static_cast<std::uint16_t>((r.flags & ~mask) | (values & mask));
}

template <Width T>
T add_flags(Registers& r, T a, T b, bool carry_in) {
  const std::uint32_t wide = std::uint32_t{a} + b + (carry_in ? 1u : 0u);
  const T result = static_cast<T>(wide);
  std::uint16_t f = result_flags(result);
  if ((wide >> (sizeof(T) * 8)) != 0) f |= flag::carry;
  if (((a ^ b ^ result) & 0x10) != 0) f |= flag::auxiliary;
  if (((result ^ a) & (result ^ b) & kSignBit<T>) != 0) f |= flag::overflow;
  set_flags(r, flag::arithmetic, f);
  return result;
}

template <Width T>
T sub_flags(Registers& r, T a, T b, bool borrow_in) {
  const std::uint32_t wide = std::uint32_t{a} - b - (borrow_in ? 1u : 0u);
  const T result = static_cast<T>(wide);
  std::uint16_t f = result_flags(result);
  if ((wide >> (sizeof(T) * 8)) != 0) f |= flag::carry;
  if (((a ^ b ^ result) & 0x10) != 0) f |= flag::auxiliary;
  if (((a ^ b) & (a ^ result) & kSignBit<T>) != 0) f |= flag::overflow;
  set_flags(r, flag::arithmetic, f);
  return result;
}

// AND, OR, XOR and TEST clear CF and OF; AF is undefined on the 8086 and cleared here.
template <Width T>
T logic_flags(Registers& r, T result) {
  set_flags(r, flag::arithmetic, result_flags(result));
  return result;
}

}  // namespace cpu::detail
