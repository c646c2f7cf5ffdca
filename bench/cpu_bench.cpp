// The 8086 interpreter's speed: instructions per second on tight loops of register work, of
// memory operands, of a repeated string move, of code that rewrites itself, and on the screen
// file's display loop, which traps to the owner once per byte shown. Items are steps
// (instructions and repetitions).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSegment = 0x1000;
constexpr std::uint16_t kOrigin = 0x0100;
constexpr std::uint64_t kStepsPerRun = 1'000'000;

void load(cpu::Cpu& machine, const Bytes& code) {
  machine.memory().write_block(cpu::Memory::linear(kSegment, kOrigin), code);
  machine.regs().segment = {kSegment, kSegment, kSegment, kSegment};
  machine.regs()[cpu::Reg::sp] = 0xFFFE;
  machine.regs().ip = kOrigin;
}

// Runs a program that never ends, a million steps at a time.
void run_forever(benchmark::State& state, const Bytes& code) {
  cpu::Cpu machine;
  load(machine, code);
  std::uint64_t steps = 0;
  for (auto _ : state) {
    const cpu::RunResult result = machine.run(kStepsPerRun);
    if (result.reason != cpu::StopReason::budget_spent) state.SkipWithError("program stopped");
    steps += result.steps;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(steps));
}

void BM_RegisterLoop(benchmark::State& state) {
  run_forever(state, {
                         0xB9, 0xE8, 0x03,  // top: MOV CX,1000
                         0x01, 0xD8,        // inner: ADD AX,BX
                         0x31, 0xC2,        // XOR DX,AX
                         0x46,              // INC SI
                         0xE2, 0xF9,        // LOOP inner
                         0xEB, 0xF4,        // JMP top
                     });
}
BENCHMARK(BM_RegisterLoop);

void BM_MemoryLoop(benchmark::State& state) {
  run_forever(state, {
                         0xBE, 0x00, 0x10,  // top: MOV SI,1000h
                         0xBF, 0x00, 0x20,  // MOV DI,2000h
                         0xB9, 0x00, 0x01,  // MOV CX,256
                         0xAC,              // inner: LODSB
                         0x00, 0x05,        // ADD [DI],AL
                         0x47,              // INC DI
                         0x8B, 0x5C, 0x04,  // MOV BX,[SI+4]
                         0xE2, 0xF7,        // LOOP inner
                         0xEB, 0xEB,        // JMP top
                     });
}
BENCHMARK(BM_MemoryLoop);

void BM_RepeatedMove(benchmark::State& state) {
  run_forever(state, {
                         0xBE, 0x00, 0x00,  // top: MOV SI,0
                         0xBF, 0x00, 0x00,  // MOV DI,0
                         0xB9, 0x00, 0x80,  // MOV CX,8000h
                         0xF3, 0xA5,        // REP MOVSW
                         0xEB, 0xF3,        // JMP top
                     });
}
BENCHMARK(BM_RepeatedMove);

// A loop that flips an instruction of its own at every pass, as unpackers and copy-protection
// loops do: the cost of code that keeps its own page changing.
void BM_CodeRewritingItself(benchmark::State& state) {
  Bytes code{0x80, 0x36, 0x05, 0x01, 0x03};  // top: XOR BYTE [next],3
  code.push_back(0x40);                      // next: INC AX, and INC BX every other pass
  code.insert(code.end(), 20, 0x90);         // NOPs
  code.insert(code.end(), {0xEB, 0xE4});     // JMP top
  run_forever(state, code);
}
BENCHMARK(BM_CodeRewritingItself);

// Appends each character written through INT 21h function 02h; ends at INT 20h.
class CharacterSink : public cpu::InterruptHandler {
 public:
  std::string output;
  cpu::TrapResult interrupt(cpu::Cpu& machine, std::uint8_t vector) override {
    if (vector == 0x21) {
      output.push_back(static_cast<char>(machine.regs()[cpu::Reg8::dl]));
      return cpu::TrapResult::served;
    }
    return cpu::TrapResult::exit;
  }
};

void BM_ScreenFileDisplay(benchmark::State& state) {
  Bytes image{0xBE, 0x17, 0x01, 0xAC, 0x8A, 0xD0, 0xF6, 0xD0, 0x34, 0xE5, 0x74, 0x07,
              0xB4, 0x02, 0xCD, 0x21, 0xEB, 0xF1, 0x90, 0xCD, 0x20, 0x20, 0x0D, 0x0A};
  const std::string line = "A line of a screen file, with box corners \xC9\xCD\xBB.\r\n";
  while (image.size() < 24 + 63'900 - line.size())
    image.insert(image.end(), line.begin(), line.end());
  image.push_back(0x1A);
  CharacterSink sink;
  cpu::Cpu machine(&sink);
  std::uint64_t steps = 0;
  for (auto _ : state) {
    load(machine, image);
    sink.output.clear();
    const cpu::RunResult result = machine.run(10'000'000);
    if (result.reason != cpu::StopReason::exited) state.SkipWithError("did not exit");
    steps += result.steps;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(steps));
  state.counters["bytes_shown"] = static_cast<double>(sink.output.size());
}
BENCHMARK(BM_ScreenFileDisplay);

}  // namespace

BENCHMARK_MAIN();
