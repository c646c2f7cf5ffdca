// Runs arbitrary bytes as a .COM program on the 8086 interpreter under a small budget. Whatever
// the bytes, the run must end for a reason within its budget, and a run cut in two by the
// budget must end exactly where the same run in one piece ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cpu/cpu.h"

namespace {

constexpr std::uint16_t kSegment = 0x1000;
constexpr std::uint16_t kOrigin = 0x0100;
constexpr std::uint64_t kBudget = 3000;

// Answers each interrupt in one of the four ways, chosen by the vector, so every path runs.
class AnyAnswer : public cpu::InterruptHandler {
 public:
  cpu::TrapResult interrupt(cpu::Cpu& machine, std::uint8_t vector) override {
    // Serving reads and writes registers and memory the way a DOS service would.
    machine.regs()[cpu::Reg::ax] ^=
        machine.memory().read8(machine.regs()[cpu::Seg::ds], machine.regs()[cpu::Reg::dx]);
    switch (vector % 7) {
      case 0:
        return cpu::TrapResult::exit;
      case 1:
        return cpu::TrapResult::stop;
      case 2:
      case 3:
        return cpu::TrapResult::served;
      default:
        return cpu::TrapResult::deliver;
    }
  }
};

// Machines are reused across inputs, so everything a run could change is set afresh; TF starts
// clear, so no latch of the previous run can reach this one.
void load(cpu::Cpu& machine, std::span<const std::uint8_t> program) {
  machine.memory().clear();
  // Vectors point into the program, so delivered interrupts run its bytes too; vector 5 stays
  // empty so that an unhandled interrupt can happen.
  for (int vector = 0; vector < 256; ++vector) {
    if (vector == 5) continue;
    const auto entry = static_cast<std::uint16_t>(vector * 4);
    machine.memory().write16(0, entry, static_cast<std::uint16_t>(kOrigin + vector));
    machine.memory().write16(0, static_cast<std::uint16_t>(entry + 2), kSegment);
  }
  machine.memory().write_block(cpu::Memory::linear(kSegment, kOrigin), program);
  machine.regs() = cpu::Registers{};
  machine.regs().segment = {kSegment, kSegment, kSegment, kSegment};
  machine.regs()[cpu::Reg::sp] = 0xFFFE;
  machine.regs().ip = kOrigin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AnyAnswer handler;
  static cpu::Cpu whole(&handler);
  static cpu::Cpu halves(&handler);
  const std::span<const std::uint8_t> program(data, size < 0xFE00 ? size : 0xFE00);
  const std::uint64_t split = size == 0 ? 1 : 1 + data[0] * kBudget / 256;

  load(whole, program);
  const cpu::RunResult one = whole.run(kBudget);
  if (one.steps > kBudget) std::abort();
  if (one.reason == cpu::StopReason::budget_spent && one.steps != kBudget) std::abort();

  // A run that ended before the split point has nothing to cut.
  if (one.steps <= split) return 0;
  load(halves, program);
  cpu::RunResult two = halves.run(split);
  if (two.reason == cpu::StopReason::budget_spent) {
    const cpu::RunResult rest = halves.run(kBudget - split);
    two = {rest.reason, two.steps + rest.steps, rest.vector};
  }
  if (two.reason != one.reason || two.steps != one.steps || two.vector != one.vector) {
    std::abort();
  }
  const cpu::Registers& a = whole.regs();
  const cpu::Registers& b = halves.regs();
  if (a.word != b.word || a.segment != b.segment || a.ip != b.ip || a.flags != b.flags) {
    std::abort();
  }
  return 0;
}
