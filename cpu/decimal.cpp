// The decimal adjusts: DAA and DAS correct AL after packed BCD addition and subtraction,
// AAA and AAS after unpacked BCD, AAM and AAD around a multiply or before a divide. AAA and
// AAS follow the 8086, which adjusts AL alone and carries into AH with a separate increment.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/flags.h"

namespace cpu::detail {
namespace {

constexpr std::uint8_t kDivideError = 0;

void set_result_flags(Registers& r, std::uint8_t al) {
  set_flags(r, flag::sign | flag::zero | flag::parity, result_flags(al));
}

void decimal_adjust(Registers& r, bool subtract) {
  const std::uint8_t old_al = r[Reg8::al];
  const bool old_carry = r.flag(flag::carry);
  std::uint8_t al = old_al;
  const bool old_auxiliary = r.flag(flag::auxiliary);
  const bool low_adjust = (al & 0x0F) > 9 || old_auxiliary;
  if (low_adjust) al = static_cast<std::uint8_t>(subtract ? al - 6 : al + 6);
  const bool carry = old_al > (old_auxiliary ? 0x9F : 0x99) || old_carry;
  if (carry) al = static_cast<std::uint8_t>(subtract ? al - 0x60 : al + 0x60);
  r.set(Reg8::al, al);
  r.set_flag(flag::auxiliary, low_adjust);
  r.set_flag(flag::carry, carry);
  set_result_flags(r, al);
}

void ascii_adjust(Registers& r, bool subtract) {
  const bool adjust = (r[Reg8::al] & 0x0F) > 9 || r.flag(flag::auxiliary);
  if (adjust) {
    r.set(Reg8::al, static_cast<std::uint8_t>(subtract ? r[Reg8::al] - 6 : r[Reg8::al] + 6));
    r.set(Reg8::ah, static_cast<std::uint8_t>(subtract ? r[Reg8::ah] - 1 : r[Reg8::ah] + 1));
  }
  r.set(Reg8::al, static_cast<std::uint8_t>(r[Reg8::al] & 0x0F));
  r.set_flag(flag::auxiliary, adjust);
  r.set_flag(flag::carry, adjust);
}

}  // namespace

void execute_decimal(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const auto base = static_cast<std::uint8_t>(in.immediate);
  switch (in.opcode) {
    case 0x27:
      decimal_adjust(r, false);
      return;
    case 0x2F:
      decimal_adjust(r, true);
      return;
    case 0x37:
      ascii_adjust(r, false);
      return;
    case 0x3F:
      ascii_adjust(r, true);
      return;
    case 0xD4:
      if (base == 0) {
        // The 8086 has already set the flags as for a result of zero when it finds the
        // divisor is zero; the FLAGS the interrupt pushes carry them.
        set_flags(r, flag::carry | flag::auxiliary | flag::overflow | flag::sign | flag::zero |
                         flag::parity,
                  flag::zero | flag::parity);
        cpu.raise_interrupt(kDivideError);
        return;
      }
      r.set(Reg8::ah, static_cast<std::uint8_t>(r[Reg8::al] / base));
      r.set(Reg8::al, static_cast<std::uint8_t>(r[Reg8::al] % base));
      set_result_flags(r, r[Reg8::al]);
      return;
    default:  // D5h, AAD
      r.set(Reg8::al, static_cast<std::uint8_t>(r[Reg8::al] + r[Reg8::ah] * base));
      r.set(Reg8::ah, 0);
      set_result_flags(r, r[Reg8::al]);
      return;
  }
}

}  // namespace cpu::detail
