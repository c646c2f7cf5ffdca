// The 8086 core as a user meets it: `command /C LOOP.COM` running the register loop of
// cpu_bench (ADD, XOR, INC, LOOP) --outer=N (65,535) times 1,000 and printing DX in hex, beside
// DOSBox running the same program with its normal and its dynamic core (cycles=max, headless).
// Every side is a whole process started the same way. Each runs a one-pass version of the
// program too: the difference between the two is the loop alone, without any start-up, and
// instructions per CPU second come from it. Rounds interleave the sides; every run's printed
// DX is checked. The DOSBox sides run only where `dosbox` is installed (--dosbox=0 skips them).
// --rounds=N (7). Prints medians with quartiles and the ratios to ours.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The register loop `outer` times, then DX as four hex digits through INT 21h function 02h.
Bytes loop_program(std::uint16_t outer) {
  const auto low = static_cast<std::uint8_t>(outer & 0xFF);
  const auto high = static_cast<std::uint8_t>(outer >> 8);
  return {
      0xB8, 0x01, 0x00,                                  // MOV AX,1
      0xBB, 0x03, 0x00,                                  // MOV BX,3
      0x31, 0xD2,                                        // XOR DX,DX
      0x31, 0xF6,                                        // XOR SI,SI
      0xBF, low, high,                                   // MOV DI,outer
      0xB9, 0xE8, 0x03,                                  // top: MOV CX,1000
      0x01, 0xD8,                                        // inner: ADD AX,BX
      0x31, 0xC2,                                        // XOR DX,AX
      0x46,                                              // INC SI
      0xE2, 0xF9,                                        // LOOP inner
      0x4F,                                              // DEC DI
      0x75, 0xF3,                                        // JNZ top
      0x89, 0xD3,                                        // MOV BX,DX
      0xB9, 0x04, 0x00,                                  // MOV CX,4
      0x51,                                              // digit: PUSH CX
      0xB1, 0x04,                                        // MOV CL,4
      0xD3, 0xC3,                                        // ROL BX,CL
      0x59,                                              // POP CX
      0x88, 0xDA,                                        // MOV DL,BL
      0x80, 0xE2, 0x0F,                                  // AND DL,0Fh
      0x80, 0xC2, 0x30,                                  // ADD DL,'0'
      0x80, 0xFA, 0x39,                                  // CMP DL,'9'
      0x76, 0x03,                                        // JBE shown
      0x80, 0xC2, 0x07,                                  // ADD DL,7
      0xB4, 0x02,                                        // shown: MOV AH,2
      0xCD, 0x21,                                        // INT 21h
      0xE2, 0xE4,                                        // LOOP digit
      0xB8, 0x00, 0x4C,                                  // MOV AX,4C00h
      0xCD, 0x21,                                        // INT 21h
  };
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

std::string text_of(const testkit::TempFolder& work, const std::string& name) {
  std::string text = work.read(name);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

struct Runner {
  std::string name;
  // The process that runs `program` with its output in `output` (a name in the work folder).
  std::function<bench::Process(const std::string& program, const std::string& output)> process;
};

struct Sample {
  std::vector<double> cpu_loop, wall_loop;  // long version minus one pass, per round
  std::vector<double> cpu_long, wall_long;
};

bool dosbox_installed() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    if (!folder.empty() && access((folder + "/dosbox").c_str(), X_OK) == 0) return true;
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const long outer = bench::option(argc, argv, "outer", 65'535);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 7));
  const bool with_dosbox = bench::option(argc, argv, "dosbox", 1) != 0 && dosbox_installed();
  if (outer < 2 || outer > 65'535) return 2;

  testkit::TempFolder work;
  const Bytes short_program = loop_program(1);
  const Bytes long_program = loop_program(static_cast<std::uint16_t>(outer));
  work.write("ONCE.COM", {reinterpret_cast<const char*>(short_program.data()), short_program.size()});
  work.write("LOOP.COM", {reinterpret_cast<const char*>(long_program.data()), long_program.size()});
  const std::string expected_once = expected_output(1);
  const std::string expected_long = expected_output(outer);
  if (chdir(work.path().c_str()) != 0) return 1;

  std::vector<Runner> runners;
  runners.push_back({"ours", [&](const std::string& program, const std::string& output) {
                       return bench::Process{{COMMAND_BINARY, "/C", program},
                                             {{"DOSDECK_DRIVE_C", work.path()}},
                                             "/dev/null",
                                             work / output};
                     }});
  if (with_dosbox) {
    for (const char* core : {"normal", "dynamic"}) {
      const std::string conf = std::string("dosbox-") + core + ".conf";
      work.write(conf, std::string("[cpu]\ncore=") + core +
                           "\ncputype=auto\ncycles=max\n[mixer]\nnosound=true\n"
                           "[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n");
      runners.push_back({std::string("dosbox-") + core,
                         [&, conf](const std::string& program, const std::string& output) {
                           return bench::Process{
                               {"dosbox", "-conf", work / conf, "-c", "mount c " + work.path(),
                                "-c", "c:", "-c", program + " > " + output, "-c", "exit"},
                               {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                               "/dev/null",
                               "/dev/null"};
                         }});
    }
  } else {
    std::printf("DOSBox not installed or not asked for: only our side runs\n");
  }

  std::vector<Sample> samples(runners.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < runners.size(); ++k) {
      // Each round starts with another side, so none always runs first.
      const std::size_t s = (k + static_cast<std::size_t>(round)) % runners.size();
      const Runner& runner = runners[s];
      bench::Timing taken[2];
      const char* programs[2] = {"ONCE.COM", "LOOP.COM"};
      const std::string* expected[2] = {&expected_once, &expected_long};
      for (int version = 0; version < 2; ++version) {
        const std::string output = "OUT" + std::to_string(version) + ".TXT";
        work.write(output, "");
        const std::optional<bench::Timing> t = bench::run_timed(runner.process(programs[version], output));
        if (!t || text_of(work, output) != *expected[version]) {
          std::printf("%s: %s FAILED in round %d (printed [%s], expected [%s])\n",
                      runner.name.c_str(), programs[version], round + 1,
                      text_of(work, output).c_str(), expected[version]->c_str());
          return 1;
        }
        taken[version] = *t;
      }
      samples[s].cpu_loop.push_back(taken[1].cpu_ms - taken[0].cpu_ms);
      samples[s].wall_loop.push_back(taken[1].wall_ms - taken[0].wall_ms);
      samples[s].cpu_long.push_back(taken[1].cpu_ms);
      samples[s].wall_long.push_back(taken[1].wall_ms);
    }
  }

  const double instructions = loop_instructions(outer) - loop_instructions(1);
  std::printf("register loop, %ld x 1,000 passes; whole processes, %d rounds interleaved; "
              "medians [quartiles]\n",
              outer, rounds);
  const bench::Quartiles ours = bench::quartiles(samples[0].cpu_loop);
  for (std::size_t s = 0; s < runners.size(); ++s) {
    const bench::Quartiles cpu = bench::quartiles(samples[s].cpu_loop);
    const bench::Quartiles wall = bench::quartiles(samples[s].wall_loop);
    const bench::Quartiles whole = bench::quartiles(samples[s].cpu_long);
    // Fewer milliseconds are more instructions: the quartiles swap ends.
    auto mips = [&](double ms) { return ms > 0 ? instructions / ms / 1e3 : 0.0; };
    std::printf(
        "%-15s loop cpu %8.1f ms [%.1f-%.1f] = %6.0f M instr/s [%.0f-%.0f]  loop wall %8.1f ms "
        "[%.1f-%.1f]  whole run cpu %8.1f ms",
        runners[s].name.c_str(), cpu.median, cpu.low, cpu.high, mips(cpu.median), mips(cpu.high),
        mips(cpu.low), wall.median, wall.low, wall.high, whole.median);
    if (s > 0) std::printf("  ours/this speed %.2f", cpu.median / ours.median);
    std::printf("\n");
  }
  return 0;
}
