// The 8086 core as a user meets it: `command /C LOOP.COM` running the register loop of
// cpu_bench (ADD, XOR, INC, LOOP) --outer=N (65,535) times 1,000 and printing DX in hex, beside
// DOSBox running the same program with its normal and its dynamic core (cycles=max, headless).
// Every side is a whole process started the same way. Each runs a one-pass version of the
// program too: the difference between the two is the loop alone, without any start-up, and
// instructions per CPU second come from it. Rounds interleave the sides; every run's printed
// DX is checked. The DOSBox sides run only where `dosbox` is installed (--dosbox=0 skips them).
// --rounds=N (7). Prints medians with quartiles and the ratios to ours.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/com_compare.h"
#include "bench/com_program.h"
#include "bench/processes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The register loop `outer` times, then DX as four hex digits through INT 21h function 02h.
Bytes loop_program(std::uint16_t outer) {
  bench::ComProgram p;
  p.bytes({0xB8, 0x01, 0x00,  // MOV AX,1
           0xBB, 0x03, 0x00,  // MOV BX,3
           0x31, 0xD2,        // XOR DX,DX
           0x31, 0xF6,        // XOR SI,SI
           0xBF})             // MOV DI,outer
      .word(outer);
  p.label("top").bytes({0xB9, 0xE8, 0x03});  // MOV CX,1000
  p.label("inner").bytes({0x01, 0xD8,        // ADD AX,BX
                          0x31, 0xC2,        // XOR DX,AX
                          0x46});            // INC SI
  p.short_jump(0xE2, "inner");               // LOOP inner
  p.bytes({0x4F});                           // DEC DI
  p.short_jump(0x75, "top");                 // JNZ top
  p.bytes({0x89, 0xD3});                     // MOV BX,DX
  p.call("print").exit().print_hex_routine("print");
  return p.image();
}

// Instructions the program executes before it prints (the printing is the same on every side
// and in both versions, so it cancels out).
double loop_instructions(long outer) { return 6.0 + static_cast<double>(outer) * 4003.0; }

std::string expected_output(long outer) {
  std::uint16_t ax = 1;
  std::uint16_t dx = 0;
  for (long i = 0; i < outer * 1000; ++i) {
    ax = static_cast<std::uint16_t>(ax + 3);
    dx ^= ax;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%04X", dx);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long outer = bench::option(argc, argv, "outer", 65'535);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 7));
  const bool with_dosbox = bench::option(argc, argv, "dosbox", 1) != 0;
  if (outer < 2 || outer > 65'535) return 2;

  bench::ComWorkload workload;
  workload.name = "LOOP";
  workload.what = "register loop, " + std::to_string(outer) + " x 1,000 passes";
  workload.once = loop_program(1);
  workload.many = loop_program(static_cast<std::uint16_t>(outer));
  workload.expected_once = expected_output(1);
  workload.expected_many = expected_output(outer);
  workload.instructions = loop_instructions(outer) - loop_instructions(1);
  return bench::compare_com_programs({workload}, COMMAND_BINARY, {"normal", "dynamic"},
                                     with_dosbox, rounds);
}
