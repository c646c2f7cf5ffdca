// Data transfer: MOV in all its forms, the stack (PUSH, POP, PUSHF, POPF), exchanges, XLAT,
// LEA, LDS/LES, LAHF/SAHF and port I/O. None of these touch the arithmetic flags except
// POPF and SAHF, which load them.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

// The index is masked to 0..3, so any reg field picks one of the four segment registers; a load
// into SS also calls inhibit_trap, whether it comes from MOV (8E) or POP (17).
void load_segment(Cpu& cpu, unsigned index, std::uint16_t value) {
  cpu.regs().segment[index & 3] = value;
  if ((index & 3) == static_cast<unsigned>(Seg::ss)) cpu.inhibit_trap();
}

template <Width T>
void exchange(Cpu& cpu, const Instruction& in) {
  // The r/m value is read before the register is written into it, so the old value survives; with
  // a register operand that is the same as in.reg, both writes store the same value.
  const Operand op = rm_operand(cpu, in);
  const T other = read<T>(cpu, op);
  write<T>(cpu, op, read_register<T>(cpu.regs(), in.reg));
  write_register<T>(cpu.regs(), in.reg, other);
}

// A word port is the byte port and the one above it.
std::uint16_t read_port_word(Cpu& cpu, std::uint16_t port) {
  // The low port is read before the one above it, which matters for devices whose reads have side
  // effects; the cast wraps port 0xFFFF's partner to port 0x0000.
  const std::uint8_t low = cpu.read_port(port);
  return static_cast<std::uint16_t>(low |
                                    (cpu.read_port(static_cast<std::uint16_t>(port + 1)) << 8));
}

void write_port_word(Cpu& cpu, std::uint16_t port, std::uint16_t value) {
  // The low byte goes out first, to port, then the high byte to port + 1, with the same 16-bit
  // wrap as the read.
  cpu.write_port(port, static_cast<std::uint8_t>(value));
  cpu.write_port(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

void execute_transfer(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  Memory& m = cpu.memory();
  const std::uint8_t op = in.opcode;
  switch (op) {
    case 0x88:
      write<std::uint8_t>(cpu, rm_operand(cpu, in), r.byte(in.reg));
      return;
    case 0x89:
      write<std::uint16_t>(cpu, rm_operand(cpu, in), r.word[in.reg]);
      return;
    case 0x8A:
      r.set_byte(in.reg, read<std::uint8_t>(cpu, rm_operand(cpu, in)));
      return;
    case 0x8B:
      r.word[in.reg] = read<std::uint16_t>(cpu, rm_operand(cpu, in));
      return;
    case 0x8C:  // the 8086 reads only the low two bits of the segment register number
      write<std::uint16_t>(cpu, rm_operand(cpu, in), r.segment[in.reg & 3]);
      return;
    case 0x8E:
      load_segment(cpu, in.reg & 3u, read<std::uint16_t>(cpu, rm_operand(cpu, in)));
      return;
    case 0x8D:
      // LEA stores only the computed offset: no memory is read and the segment is dropped.
      r.word[in.reg] = effective_address(r, in).offset;
      return;
    case 0x8F: {
      // The word is popped before the destination is resolved and written, so SP has already moved
      // up by then.
      const std::uint16_t value = cpu.pop();
      write<std::uint16_t>(cpu, rm_operand(cpu, in), value);
      return;
    }
    case 0xC6:
      write<std::uint8_t>(cpu, rm_operand(cpu, in), static_cast<std::uint8_t>(in.immediate));
      return;
    case 0xC7:
      write<std::uint16_t>(cpu, rm_operand(cpu, in), in.immediate);
      return;
    case 0xA0:
      // The four accumulator moves take their offset from the immediate; the segment comes from
      // data_segment with DS as the default.
      r.set(Reg8::al, m.read8(data_segment(r, in, Seg::ds), in.immediate));
      return;
    case 0xA1:
      r[Reg::ax] = m.read16(data_segment(r, in, Seg::ds), in.immediate);
      return;
    case 0xA2:
      m.write8(data_segment(r, in, Seg::ds), in.immediate, r[Reg8::al]);
      return;
    case 0xA3:
      m.write16(data_segment(r, in, Seg::ds), in.immediate, r[Reg::ax]);
      return;
    case 0x86:
      exchange<std::uint8_t>(cpu, in);
      return;
    case 0x87:
      exchange<std::uint16_t>(cpu, in);
      return;
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
      // op >> 3 gives the segment index: 06 to 0, 0E to 1, 16 to 2, 1E to 3.
      cpu.push(r.segment[op >> 3]);
      return;
    case 0x07:
    case 0x17:
    case 0x1F:
      // Same index rule: 07 to 0, 17 to 2, 1F to 3; 0F has no case here.
      load_segment(cpu, op >> 3, cpu.pop());
      return;
    case 0x9C:
      cpu.push(r.flags);
      return;
    case 0x9D:
      r.set_flags_word(cpu.pop());
      return;
    case 0x9E:
      // SAHF keeps the high byte of the flags and replaces the low byte with AH, passing the
      // result through set_flags_word.
      r.set_flags_word(static_cast<std::uint16_t>((r.flags & 0xFF00) | r[Reg8::ah]));
      return;
    case 0x9F:
      // LAHF copies the low byte of the flags into AH.
      r.set(Reg8::ah, static_cast<std::uint8_t>(r.flags));
      return;
    case 0xD7: {
      // The sum wraps at 16 bits: BX = 0xFFFF and AL = 2 read offset 0x0001.
      const std::uint16_t offset = static_cast<std::uint16_t>(r[Reg::bx] + r[Reg8::al]);
      r.set(Reg8::al, m.read8(data_segment(r, in, Seg::ds), offset));
      return;
    }
    case 0xC4:
    case 0xC5: {
      // For LDS and LES the word at the address goes to the register and the word at offset + 2,
      // wrapping at 16 bits, goes to ES (C4) or DS (C5).
      const Address a = effective_address(r, in);
      r.word[in.reg] = m.read16(a.segment, a.offset);
      r[op == 0xC4 ? Seg::es : Seg::ds] =
          m.read16(a.segment, static_cast<std::uint16_t>(a.offset + 2));
      return;
    }
    case 0xE4:
      // The immediate forms reach only ports 0 to 255; the DX forms below reach all 65536.
      r.set(Reg8::al, cpu.read_port(static_cast<std::uint8_t>(in.immediate)));
      return;
    case 0xE5:
      r[Reg::ax] = read_port_word(cpu, static_cast<std::uint8_t>(in.immediate));
      return;
    case 0xE6:
      cpu.write_port(static_cast<std::uint8_t>(in.immediate), r[Reg8::al]);
      return;
    case 0xE7:
      write_port_word(cpu, static_cast<std::uint8_t>(in.immediate), r[Reg::ax]);
      return;
    case 0xEC:
      r.set(Reg8::al, cpu.read_port(r[Reg::dx]));
      return;
    case 0xED:
      r[Reg::ax] = read_port_word(cpu, r[Reg::dx]);
      return;
    case 0xEE:
      cpu.write_port(r[Reg::dx], r[Reg8::al]);
      return;
    case 0xEF:
      write_port_word(cpu, r[Reg::dx], r[Reg::ax]);
      return;
    case 0xFF: {  // group 5, PUSH r/m16; PUSH SP this way also stores the decremented SP
      const Operand source = rm_operand(cpu, in);
      // SP is lowered and the word stored directly in SS:SP here, not through cpu.push.
      r[Reg::sp] = static_cast<std::uint16_t>(r[Reg::sp] - 2);
      m.write16(r[Seg::ss], r[Reg::sp], read<std::uint16_t>(cpu, source));
      return;
    }
    case 0xD6:  // SALC: AL is all ones when CF is set, else zero
      r.set(Reg8::al, r.flag(flag::carry) ? 0xFF : 0x00);
      return;
    default:
      break;
  }
  // The remaining opcodes encode their register in the low three bits, as in B3 giving byte
  // register 3.
  if (op >= 0xB0 && op <= 0xB7) {
    r.set_byte(op & 7u, static_cast<std::uint8_t>(in.immediate));
  } else if (op >= 0xB8 && op <= 0xBF) {
    r.word[op & 7u] = in.immediate;
  } else if (op >= 0x50 && op <= 0x57) {
    // The 8086 pushes SP as it is after the decrement, so PUSH SP stores the new value.
    if ((op & 7u) == static_cast<unsigned>(Reg::sp)) {
      cpu.push(static_cast<std::uint16_t>(r[Reg::sp] - 2));
    } else {
      cpu.push(r.word[op & 7u]);
    }
  } else if (op >= 0x58 && op <= 0x5F) {
    // The pop happens before the store, so POP SP leaves the popped word in SP rather than the
    // raised pointer.
    const std::uint16_t value = cpu.pop();
    r.word[op & 7u] = value;
  } else if (op >= 0x90 && op <= 0x97) {
    // 90 swaps AX with itself and so changes nothing.
    const std::uint16_t other = r.word[op & 7u];
    r.word[op & 7u] = r[Reg::ax];
    r[Reg::ax] = other;
  }
}

}  // namespace cpu::detail
