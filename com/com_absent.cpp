// What a PC without the programs and extensions others ask for answers: every installation
// check of the multiplex interrupt (2Fh with AL 00h) says "not installed", as nothing here is
// resident; its other functions belong to programs that are not there, so the program ends
// with a line naming the call. The AT's system services (interrupt 15h: extended memory, the
// wait, the configuration table) answer "not supported" with the carry flag set and AH 86h,
// as a BIOS without them does.
#include "com/com_calls.h"

namespace com {

using cpu::Reg;
using cpu::Reg8;

cpu::TrapResult serve_multiplex(ComSession& session, cpu::Cpu& cpu) {
  const std::uint16_t function = cpu.regs()[Reg::ax];
  if ((function & 0xFF) != 0x00) return refuse_service(session, 0x2F, function, true);
  return cpu::TrapResult::served;
}

cpu::TrapResult serve_system_bios(ComSession& /*session*/, cpu::Cpu& cpu) {
  cpu.regs().set(Reg8::ah, 0x86);
  cpu.regs().set_flag(cpu::flag::carry, true);
  return cpu::TrapResult::served;
}

}  // namespace com
