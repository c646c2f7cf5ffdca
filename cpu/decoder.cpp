// The decoder: one table row per opcode byte (family, whether a ModR/M byte follows, which
// immediate follows), then the group opcodes whose meaning depends on the ModR/M reg field.
// The table is built once at compile time from the ranges of the 8086 opcode map.
#include "cpu/decoder.h"

#include <array>

namespace cpu {
namespace {

enum class Immediate : std::uint8_t { none, byte, word, far_pointer, byte_if_test, word_if_test };

struct OpcodeInfo {
  Family family = Family::invalid;
  bool modrm = false;
  Immediate immediate = Immediate::none;
  bool prefix = false;
  bool group = false;  // the reg field of its ModR/M byte picks the operation
};

constexpr std::array<OpcodeInfo, 256> make_table() {
  std::array<OpcodeInfo, 256> t{};
  auto set = [&t](int first, int last, Family family, bool modrm, Immediate imm) {
    for (int op = first; op <= last; ++op) t[static_cast<std::size_t>(op)] = {family, modrm, imm};
  };
  // The eight ALU operations share one layout in 00h-3Fh; the other slots of that range hold
  // segment pushes and pops, prefixes and the decimal adjusts.
  for (int base = 0x00; base < 0x40; base += 8) {
    set(base, base + 3, Family::arithmetic, true, Immediate::none);
    set(base + 4, base + 4, Family::arithmetic, false, Immediate::byte);
    set(base + 5, base + 5, Family::arithmetic, false, Immediate::word);
  }
  for (int op : {0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F}) {
    set(op, op, Family::transfer, false, Immediate::none);
  }
  for (int op : {0x27, 0x2F, 0x37, 0x3F}) set(op, op, Family::decimal, false, Immediate::none);
  set(0x40, 0x4F, Family::arithmetic, false, Immediate::none);
  set(0x50, 0x5F, Family::transfer, false, Immediate::none);
  // 60h-6Fh repeat the conditional jumps of 70h-7Fh on the 8086.
  set(0x60, 0x7F, Family::control, false, Immediate::byte);
  set(0x80, 0x80, Family::arithmetic, true, Immediate::byte);
  set(0x81, 0x81, Family::arithmetic, true, Immediate::word);
  set(0x82, 0x83, Family::arithmetic, true, Immediate::byte);
  set(0x84, 0x85, Family::arithmetic, true, Immediate::none);
  set(0x86, 0x8F, Family::transfer, true, Immediate::none);
  set(0x90, 0x97, Family::transfer, false, Immediate::none);
  set(0x98, 0x99, Family::arithmetic, false, Immediate::none);
  set(0x9A, 0x9A, Family::control, false, Immediate::far_pointer);
  set(0x9B, 0x9B, Family::processor, false, Immediate::none);
  set(0x9C, 0x9F, Family::transfer, false, Immediate::none);
  set(0xA0, 0xA3, Family::transfer, false, Immediate::word);
  set(0xA4, 0xA7, Family::string, false, Immediate::none);
  set(0xA8, 0xA8, Family::arithmetic, false, Immediate::byte);
  set(0xA9, 0xA9, Family::arithmetic, false, Immediate::word);
  set(0xAA, 0xAF, Family::string, false, Immediate::none);
  set(0xB0, 0xB7, Family::transfer, false, Immediate::byte);
  set(0xB8, 0xBF, Family::transfer, false, Immediate::word);
  // C0h, C1h, C8h and C9h repeat the returns C2h, C3h, CAh and CBh on the 8086.
  set(0xC0, 0xC0, Family::control, false, Immediate::word);
  set(0xC1, 0xC1, Family::control, false, Immediate::none);
  set(0xC2, 0xC2, Family::control, false, Immediate::word);
  set(0xC3, 0xC3, Family::control, false, Immediate::none);
  set(0xC4, 0xC5, Family::transfer, true, Immediate::none);
  set(0xC6, 0xC6, Family::transfer, true, Immediate::byte);
  set(0xC7, 0xC7, Family::transfer, true, Immediate::word);
  set(0xC8, 0xC8, Family::control, false, Immediate::word);
  set(0xC9, 0xC9, Family::control, false, Immediate::none);
  set(0xCA, 0xCA, Family::control, false, Immediate::word);
  set(0xCB, 0xCC, Family::control, false, Immediate::none);
  set(0xCD, 0xCD, Family::control, false, Immediate::byte);
  set(0xCE, 0xCF, Family::control, false, Immediate::none);
  set(0xD0, 0xD3, Family::shift, true, Immediate::none);
  set(0xD4, 0xD5, Family::decimal, false, Immediate::byte);
  set(0xD6, 0xD6, Family::transfer, false, Immediate::none);  // SALC: AL from CF
  set(0xD7, 0xD7, Family::transfer, false, Immediate::none);
  set(0xD8, 0xDF, Family::processor, true, Immediate::none);
  set(0xE0, 0xE3, Family::control, false, Immediate::byte);
  set(0xE4, 0xE7, Family::transfer, false, Immediate::byte);
  set(0xE8, 0xE9, Family::control, false, Immediate::word);
  set(0xEA, 0xEA, Family::control, false, Immediate::far_pointer);
  set(0xEB, 0xEB, Family::control, false, Immediate::byte);
  set(0xEC, 0xEF, Family::transfer, false, Immediate::none);
  set(0xF4, 0xF5, Family::processor, false, Immediate::none);
  set(0xF6, 0xF6, Family::arithmetic, true, Immediate::byte_if_test);
  set(0xF7, 0xF7, Family::arithmetic, true, Immediate::word_if_test);
  set(0xF8, 0xFD, Family::processor, false, Immediate::none);
  set(0xFE, 0xFF, Family::arithmetic, true, Immediate::none);
  for (int op : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}) {
    t[static_cast<std::size_t>(op)].prefix = true;
  }
  for (int op : {0x8E, 0x8D, 0xC4, 0xC5, 0xF6, 0xF7, 0xFE, 0xFF}) {
    t[static_cast<std::size_t>(op)].group = true;
  }
  return t;
}

constexpr std::array<OpcodeInfo, 256> kOpcodes = make_table();

// Group opcodes take their operation from the reg field: some reg values are not 8086
// instructions, and some move the instruction to another family. Where the 8086 ignores
// bits of the reg field (segment registers take its low two bits; POP, MOV immediate take
// none) every value is the instruction it repeats.
Family refine_family(const Instruction& in, Family family) {
  const bool memory_operand = in.mod != 3;
  switch (in.opcode) {
    case 0x8E:  // loading CS with MOV is not an 8086 instruction
      return (in.reg & 3) != 1 ? family : Family::invalid;
    case 0x8D:
    case 0xC4:
    case 0xC5:
      return memory_operand ? family : Family::invalid;
    case 0xF6:
    case 0xF7:  // reg 1 repeats TEST
      return in.reg >= 4 ? Family::multiply : family;
    case 0xFE:
      return in.reg <= 1 ? family : Family::invalid;
    case 0xFF:
      switch (in.reg) {
        case 0:
        case 1:
          return family;
        case 2:
        case 4:
          return Family::control;
        case 3:
        case 5:
          return memory_operand ? Family::control : Family::invalid;
        default:  // 6 is PUSH, and 7 repeats it
          return Family::transfer;
      }
    default:
      return family;
  }
}

}  // namespace

Instruction decode(const Memory& memory, std::uint16_t cs, std::uint16_t ip) {
  Instruction in;
  in.start = ip;
  std::uint16_t at = ip;
  auto next = [&]() { return memory.read8(cs, at++); };
  auto next_word = [&]() {
    const std::uint8_t low = next();
    return static_cast<std::uint16_t>(low | (next() << 8));
  };
  // Sets the family and length of `in`, which every path returns by name so that it is built
  // in place in the caller.
  auto finish = [&](Family family) {
    in.family = family;
    in.length = static_cast<std::uint8_t>(static_cast<std::uint16_t>(at - ip));
  };

  std::uint8_t byte = next();
  for (int prefixes = 0; kOpcodes[byte].prefix; ++prefixes) {
    if (prefixes == kMaxPrefixes) {
      finish(Family::invalid);
      return in;
    }
    switch (byte) {
      case 0x26:
        in.segment_override = Seg::es;
        break;
      case 0x2E:
        in.segment_override = Seg::cs;
        break;
      case 0x36:
        in.segment_override = Seg::ss;
        break;
      case 0x3E:
        in.segment_override = Seg::ds;
        break;
      case 0xF0:
        in.lock = true;
        break;
      case 0xF2:
        in.repeat = Repeat::while_not_equal;
        break;
      default:
        in.repeat = Repeat::while_equal;
        break;
    }
    byte = next();
  }
  in.opcode = byte;

  const OpcodeInfo& info = kOpcodes[in.opcode];
  if (info.family == Family::invalid) {
    finish(Family::invalid);
    return in;
  }

  Family family = info.family;
  if (info.modrm) {
    const std::uint8_t modrm = next();
    in.has_modrm = true;
    in.mod = static_cast<std::uint8_t>(modrm >> 6);
    in.reg = static_cast<std::uint8_t>((modrm >> 3) & 7);
    in.rm = static_cast<std::uint8_t>(modrm & 7);
    if (in.mod == 1) {
      in.displacement = static_cast<std::uint16_t>(static_cast<std::int8_t>(next()));
    } else if (in.mod == 2 || (in.mod == 0 && in.rm == 6)) {
      in.displacement = next_word();
    }
    if (info.group) {
      family = refine_family(in, family);
      if (family == Family::invalid) {
        finish(Family::invalid);
        return in;
      }
    }
  }

  switch (info.immediate) {
    case Immediate::none:
      break;
    case Immediate::byte:
      in.immediate = next();
      break;
    case Immediate::word:
      in.immediate = next_word();
      break;
    case Immediate::far_pointer:
      in.immediate = next_word();
      in.far_segment = next_word();
      break;
    case Immediate::byte_if_test:
      if (in.reg <= 1) in.immediate = next();
      break;
    case Immediate::word_if_test:
      if (in.reg <= 1) in.immediate = next_word();
      break;
  }
  finish(family);
  return in;
}

}  // namespace cpu
