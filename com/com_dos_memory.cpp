// Interrupt 21h memory functions: allocate (48h, BX paragraphs), free (49h, the block at ES)
// and resize (4Ah, the block at ES to BX paragraphs) in DOS's arena, for the program DOS takes
// as the running one. Success clears the carry flag; a failure sets it with the error in AX and,
// for "insufficient memory", the most that could be had in BX.
#include "com/com_calls.h"
#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

TrapResult answer(ComSession& session, cpu::Cpu& cpu, const MemoryAnswer& answer,
                  std::uint16_t ax_on_success) {
  if (answer.ok()) return succeed(cpu, ax_on_success);
  if (answer.error == dos::DosError::kInsufficientMemory) cpu.regs()[Reg::bx] = answer.largest;
  return fail(session, cpu, answer.error);
}

}  // namespace

TrapResult serve_memory(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::ah]) {
    case 0x48: {
      const MemoryAnswer allocated = session.arena.allocate(session.current_psp, r[Reg::bx]);
      return answer(session, cpu, allocated, allocated.segment);
    }
    case 0x49:
      return answer(session, cpu, {session.arena.release(r[Seg::es]), 0, 0}, r[Reg::ax]);
    default:
      return answer(session, cpu, session.arena.resize(r[Seg::es], r[Reg::bx]), r[Reg::ax]);
  }
}

}  // namespace com
