// Processor control: the flag instructions, HLT, WAIT and ESC. There is no coprocessor, so
// WAIT finds it ready at once and ESC (D8h-DFh) decodes its operand and does nothing else.
#include "cpu/executors.h"

namespace cpu::detail {

void execute_processor(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  switch (in.opcode) {
    case 0xF4:
      cpu.stop(StopReason::halted);
      return;
    case 0xF5:
      r.set_flag(flag::carry, !r.flag(flag::carry));
      return;
    case 0xF8:
    case 0xF9:
      r.set_flag(flag::carry, in.opcode == 0xF9);
      return;
    case 0xFA:
    case 0xFB:
      r.set_flag(flag::interrupt, in.opcode == 0xFB);
      return;
    case 0xFC:
    case 0xFD:
      r.set_flag(flag::direction, in.opcode == 0xFD);
      return;
    default:  // 9Bh WAIT and the ESC opcodes
      return;
  }
}

}  // namespace cpu::detail
