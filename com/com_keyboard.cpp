// The BIOS's keyboard services of .COM programs, interrupt 16h, on the machine's keyboard:
// reading keys, asking whether one waits, the shift state, the typematic rate and storing a key
// in the buffer, in the functions of the original and the enhanced keyboard alike. Keys are
// handed over as the BIOS words the keyboard holds, Ctrl-C as 2E03h and Ctrl-Break as 0000h:
// only DOS's calls act on a break. The end of standard input ends the program.
#include "com/com_calls.h"

namespace com {

using cpu::Reg;
using cpu::Reg8;
using cpu::TrapResult;

cpu::TrapResult serve_keyboard(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00:
    case 0x10: {
      const std::optional<std::uint16_t> word = session.keys.read_bios();
      if (!word) return session.finish_by_break();
      if (*word == 0) session.ctrl_break_pending = true;
      r[Reg::ax] = *word;
      return TrapResult::served;
    }
    case 0x01:
    case 0x11:
      if (session.keys.look() == ComKeys::Waiting::kNothing) {
        r.set_flag(cpu::flag::zero, true);
        return TrapResult::served;
      }
      if (const std::optional<std::uint16_t> word = session.keys.looked_bios_key()) {
        r[Reg::ax] = *word;
        r.set_flag(cpu::flag::zero, false);
        return TrapResult::served;
      }
      // The end of input never comes to an end of waiting: the program ends instead.
      return session.finish_by_break();
    case 0x02:
    case 0x12:
      // No shift key is ever held down: the keyboard hands over whole keys.
      r[Reg::ax] = function == 0x02 ? static_cast<std::uint16_t>(r[Reg::ax] & 0xFF00) : 0;
      return TrapResult::served;
    case 0x03:
      // The typematic rate and delay: the user's terminal repeats keys at its own.
      return TrapResult::served;
    case 0x05:
      r.set(Reg8::al, session.keys.store(r[Reg::cx]) ? 0 : 1);
      return TrapResult::served;
    default:
      return refuse_service(session, 0x16, function);
  }
}

}  // namespace com
