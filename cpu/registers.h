// The 8086 register file: eight general words (the first four split into byte halves), four
// segment registers, the instruction pointer and FLAGS. Registers are numbered in the order the
// instruction encoding uses, so a decoded ModR/M field indexes them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cpu {

enum class Reg : std::uint8_t { ax, cx, dx, bx, sp, bp, si, di };
enum class Reg8 : std::uint8_t { al, cl, dl, bl, ah, ch, dh, bh };
enum class Seg : std::uint8_t { es, cs, ss, ds };

namespace flag {
inline constexpr std::uint16_t carry = 0x0001;
inline constexpr std::uint16_t parity = 0x0004;
inline constexpr std::uint16_t auxiliary = 0x0010;
inline constexpr std::uint16_t zero = 0x0040;
inline constexpr std::uint16_t sign = 0x0080;
inline constexpr std::uint16_t trap = 0x0100;
inline constexpr std::uint16_t interrupt = 0x0200;
inline constexpr std::uint16_t direction = 0x0400;
inline constexpr std::uint16_t overflow = 0x0800;

// The six flags that arithmetic sets from its result.
inline constexpr std::uint16_t arithmetic = carry | parity | auxiliary | zero | sign | overflow;
// The bits an 8086 keeps; bit 1 and bits 12 to 15 always read as 1, bits 3 and 5 as 0.
inline constexpr std::uint16_t stored = arithmetic | trap | interrupt | direction;
inline constexpr std::uint16_t fixed_ones = 0xF002;
}  // namespace flag

struct Registers {
  std::array<std::uint16_t, 8> word{};
  std::array<std::uint16_t, 4> segment{};
  std::uint16_t ip = 0;
  // Always holds a value as PUSHF would push it: every write goes through set_flag or
  // set_flags_word.
  std::uint16_t flags = flag::fixed_ones;

  std::uint16_t& operator[](Reg r) { return word[static_cast<std::size_t>(r) & 7]; }
  std::uint16_t operator[](Reg r) const { return word[static_cast<std::size_t>(r) & 7]; }
  std::uint16_t& operator[](Seg s) { return segment[static_cast<std::size_t>(s) & 3]; }
  std::uint16_t operator[](Seg s) const { return segment[static_cast<std::size_t>(s) & 3]; }

  // Byte registers by encoding number: 0-3 are the low halves of AX..BX, 4-7 the high halves.
  std::uint8_t byte(unsigned index) const {
    const std::uint16_t w = word[index & 3];
    return static_cast<std::uint8_t>((index & 4) != 0 ? w >> 8 : w);
  }
  void set_byte(unsigned index, std::uint8_t value) {
    std::uint16_t& w = word[index & 3];
    w = (index & 4) != 0 ? static_cast<std::uint16_t>((w & 0x00FF) | (value << 8))
                         : static_cast<std::uint16_t>((w & 0xFF00) | value);
  }
  std::uint8_t operator[](Reg8 r) const { return byte(static_cast<unsigned>(r)); }
  void set(Reg8 r, std::uint8_t value) { set_byte(static_cast<unsigned>(r), value); }

  bool flag(std::uint16_t mask) const { return (flags & mask) != 0; }
  void set_flag(std::uint16_t mask, bool on) {
    flags = static_cast<std::uint16_t>(on ? flags | (mask & flag::stored)
                                          : flags & ~(mask & flag::stored));
  }
  void set_flags_word(std::uint16_t value) {
    flags = static_cast<std::uint16_t>((value & flag::stored) | flag::fixed_ones);
  }

  bool operator==(const Registers&) const = default;
};

}  // namespace cpu
