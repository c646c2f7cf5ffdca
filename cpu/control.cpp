// Control transfer: conditional jumps, JMP and CALL (short, near, far, direct and through a
// register or memory), RET and RETF with and without a stack adjustment, the LOOP family and
// JCXZ, and the interrupts INT n, INT 3, INTO and the return IRET.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

// Conditions come in pairs: an even code tests a condition, the odd code after it its negation.
bool condition_holds(const Registers& r, unsigned code) {
  const bool sign_differs = r.flag(flag::sign) != r.flag(flag::overflow);
  bool holds = false;
  switch ((code >> 1) & 7) {
    case 0:
      holds = r.flag(flag::overflow);
      break;
    case 1:
      holds = r.flag(flag::carry);
      break;
    case 2:
      holds = r.flag(flag::zero);
      break;
    case 3:
      holds = r.flag(flag::carry) || r.flag(flag::zero);
      break;
    case 4:
      holds = r.flag(flag::sign);
      break;
    case 5:
      holds = r.flag(flag::parity);
      break;
    case 6:
      holds = sign_differs;
      break;
    default:
      holds = sign_differs || r.flag(flag::zero);
      break;
  }
  return holds != ((code & 1) != 0);
}

void jump_relative(Registers& r, std::uint16_t displacement) {
  r.ip = static_cast<std::uint16_t>(r.ip + displacement);
}

void jump_short(Registers& r, const Instruction& in) {
  jump_relative(r, sign_extend(static_cast<std::uint8_t>(in.immediate)));
}

void call_far(Cpu& cpu, std::uint16_t segment, std::uint16_t offset) {
  Registers& r = cpu.regs();
  cpu.push(r[Seg::cs]);
  cpu.push(r.ip);
  r[Seg::cs] = segment;
  r.ip = offset;
}

void return_far(Cpu& cpu, std::uint16_t release) {
  Registers& r = cpu.regs();
  r.ip = cpu.pop();
  r[Seg::cs] = cpu.pop();
  r[Reg::sp] = static_cast<std::uint16_t>(r[Reg::sp] + release);
}

// LOOP, LOOPE, LOOPNE count CX down without touching flags; JCXZ only tests it.
bool loop_continues(Registers& r, std::uint8_t opcode) {
  if (opcode == 0xE3) return r[Reg::cx] == 0;
  const bool more = --r[Reg::cx] != 0;
  switch (opcode) {
    case 0xE0:
      return more && !r.flag(flag::zero);
    case 0xE1:
      return more && r.flag(flag::zero);
    default:
      return more;
  }
}

// Group FFh reg 2-5: the target comes from a register or from memory, read before the push.
void indirect(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const Operand op = rm_operand(cpu, in);
  if (in.reg == 2 || in.reg == 4) {
    const std::uint16_t target = read<std::uint16_t>(cpu, op);
    if (in.reg == 2) cpu.push(r.ip);
    r.ip = target;
    return;
  }
  const Memory& m = cpu.memory();
  const std::uint16_t offset = m.read16(op.address.segment, op.address.offset);
  const std::uint16_t segment =
      m.read16(op.address.segment, static_cast<std::uint16_t>(op.address.offset + 2));
  if (in.reg == 3) {
    call_far(cpu, segment, offset);
  } else {
    r[Seg::cs] = segment;
    r.ip = offset;
  }
}

}  // namespace

void execute_control(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const std::uint8_t op = in.opcode;
  if (op >= 0x60 && op <= 0x7F) {  // 60h-6Fh repeat 70h-7Fh
    if (condition_holds(r, op)) jump_short(r, in);
    return;
  }
  switch (op) {
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      if (loop_continues(r, op)) jump_short(r, in);
      return;
    case 0xEB:
      jump_short(r, in);
      return;
    case 0xE9:
      jump_relative(r, in.immediate);
      return;
    case 0xE8:
      cpu.push(r.ip);
      jump_relative(r, in.immediate);
      return;
    case 0xEA:
      r[Seg::cs] = in.far_segment;
      r.ip = in.immediate;
      return;
    case 0x9A:
      call_far(cpu, in.far_segment, in.immediate);
      return;
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
      r.ip = cpu.pop();
      if ((op & 1) == 0) r[Reg::sp] = static_cast<std::uint16_t>(r[Reg::sp] + in.immediate);
      return;
    case 0xC8:
    case 0xCA:
      return_far(cpu, in.immediate);
      return;
    case 0xC9:
    case 0xCB:
      return_far(cpu, 0);
      return;
    case 0xCF:
      return_far(cpu, 0);
      r.set_flags_word(cpu.pop());
      return;
    case 0xCC:
      cpu.raise_interrupt(3);
      return;
    case 0xCD:
      cpu.raise_interrupt(static_cast<std::uint8_t>(in.immediate));
      return;
    case 0xCE:
      if (r.flag(flag::overflow)) cpu.raise_interrupt(4);
      return;
    default:  // FFh, reg 2-5
      indirect(cpu, in);
      return;
  }
}

}  // namespace cpu::detail
