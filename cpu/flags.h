// The arithmetic flags as the 8086 computes them, for additions, subtractions and results of
// logic at byte and word width. Every family that sets CF..OF from a result goes through
// these, so one definition of each flag serves ALU, string compares and adjusts alike.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "cpu/operands.h"
#include "cpu/registers.h"

namespace cpu::detail {

inline bool even_parity(std::uint8_t low_byte) { return (std::popcount(low_byte) & 1) == 0; }

// SF, ZF and PF of every byte result, so that flags cost a table look-up and no branches.
inline constexpr std::array<std::uint8_t, 256> kByteResultFlags = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned f = (std::popcount(v) & 1) == 0 ? flag::parity : 0;
    if (v == 0) f |= flag::zero;
    if ((v & 0x80) != 0) f |= flag::sign;
    t[v] = static_cast<std::uint8_t>(f);
  }
  return t;
}();

// SF, ZF and PF from a result; PF looks at the low byte only, as on the 8086.
template <Width T>
std::uint16_t result_flags(T result) {
  if constexpr (sizeof(T) == 1) {
    return kByteResultFlags[result];
  } else {
    return static_cast<std::uint16_t>((kByteResultFlags[result & 0xFF] & flag::parity) |
                                      ((result >> 8) & flag::sign) |
                                      (result == 0 ? flag::zero : 0));
  }
}

inline void set_flags(Registers& r, std::uint16_t mask, std::uint16_t values) {
  r.flags = static_cast<std::uint16_t>((r.flags & ~mask) | (values & mask));
}

// OF sits at bit 11: the sign bit of a width moved there.
template <Width T>
std::uint16_t overflow_bit(unsigned sign_mixture) {
  return static_cast<std::uint16_t>(((sign_mixture >> (sizeof(T) * 8 - 1)) & 1) << 11);
}

// CF, AF and OF of a + b (+ carry), given the sum at full width.
template <Width T>
std::uint16_t add_carries(T a, T b, std::uint32_t wide) {
  const T result = static_cast<T>(wide);
  return static_cast<std::uint16_t>(((wide >> (sizeof(T) * 8)) & flag::carry) |
                                    ((a ^ b ^ result) & flag::auxiliary) |
                                    overflow_bit<T>((result ^ a) & (result ^ b)));
}

// CF, AF and OF of a - b (- borrow), given the difference at full width.
template <Width T>
std::uint16_t sub_carries(T a, T b, std::uint32_t wide) {
  const T result = static_cast<T>(wide);
  return static_cast<std::uint16_t>(((wide >> (sizeof(T) * 8)) & flag::carry) |
                                    ((a ^ b ^ result) & flag::auxiliary) |
                                    overflow_bit<T>((a ^ b) & (a ^ result)));
}

// The six flags of a + b (+ carry), given the sum at full width.
template <Width T>
std::uint16_t add_bits(T a, T b, std::uint32_t wide) {
  return static_cast<std::uint16_t>(result_flags(static_cast<T>(wide)) |
                                    add_carries<T>(a, b, wide));
}

// The six flags of a - b (- borrow), given the difference at full width.
template <Width T>
std::uint16_t sub_bits(T a, T b, std::uint32_t wide) {
  return static_cast<std::uint16_t>(result_flags(static_cast<T>(wide)) |
                                    sub_carries<T>(a, b, wide));
}

template <Width T>
T add_flags(Registers& r, T a, T b, bool carry_in) {
  const std::uint32_t wide = std::uint32_t{a} + b + (carry_in ? 1u : 0u);
  set_flags(r, flag::arithmetic, add_bits<T>(a, b, wide));
  return static_cast<T>(wide);
}

template <Width T>
T sub_flags(Registers& r, T a, T b, bool borrow_in) {
  const std::uint32_t wide = std::uint32_t{a} - b - (borrow_in ? 1u : 0u);
  set_flags(r, flag::arithmetic, sub_bits<T>(a, b, wide));
  return static_cast<T>(wide);
}

// AND, OR, XOR and TEST clear CF and OF; AF is undefined on the 8086 and cleared here.
template <Width T>
T logic_flags(Registers& r, T result) {
  set_flags(r, flag::arithmetic, result_flags(result));
  return result;
}

}  // namespace cpu::detail
