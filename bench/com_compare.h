// The 8086 core as a user meets it, beside DOSBox: each workload is a .COM program in two
// versions, one pass and many, run as `command /C X.COM` on our side and as a headless DOSBox
// (cycles=max) with each of the cores asked for, every side a whole process started the same
// way. The difference between the two versions is the work alone, without any start-up.
// Rounds interleave the sides; every run's printed result is checked. The DOSBox sides run only
// where `dosbox` is installed and asked for. Prints medians with quartiles and the ratios.
#pragma once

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
#include "testkit/dosbox.h"
#include "testkit/temp_folder.h"

namespace bench {

struct ComWorkload {
  std::string name;  // also the stem of the .COM files, at most 7 letters
  std::string what;  // a line for the report
  std::vector<std::uint8_t> once, many;
  std::string expected_once, expected_many;
  // Instructions `many` runs beyond `once`, as our core counts them (a repetition of a
  // repeated string instruction is one).
  double instructions = 0;
};

using testkit::dosbox_installed;

namespace com_compare_detail {

inline std::string text_of(const testkit::TempFolder& work, const std::string& name) {
  std::string text = work.read(name);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

struct Runner {
  std::string name;
  // The process that runs `program` with its output in `output` (a name in the work folder).
  std::function<Process(const std::string& program, const std::string& output)> process;
};

struct Sample {
  std::vector<double> cpu_work, wall_work;  // many passes minus one, per round
  std::vector<double> cpu_many;
};

}  // namespace com_compare_detail

// Runs every workload on our `command` and on each DOSBox core of `dosbox_cores` (none when
// DOSBox is missing or `with_dosbox` is false), `rounds` rounds, and prints the report. Returns
// the process's exit code: 1 when a run failed or printed a wrong result.
inline int compare_com_programs(const std::vector<ComWorkload>& workloads,
                                const std::string& command_binary,
                                const std::vector<std::string>& dosbox_cores, bool with_dosbox,
                                int rounds) {
  using namespace com_compare_detail;
  testkit::TempFolder work;
  for (const ComWorkload& w : workloads) {
    work.write(w.name + "1.COM", {reinterpret_cast<const char*>(w.once.data()), w.once.size()});
    work.write(w.name + "N.COM", {reinterpret_cast<const char*>(w.many.data()), w.many.size()});
  }
  if (chdir(work.path().c_str()) != 0) return 1;

  std::vector<Runner> runners;
  runners.push_back({"ours", [&](const std::string& program, const std::string& output) {
                       return Process{{command_binary, "/C", program},
                                      {{"DOSDECK_DRIVE_C", work.path()}},
                                      "/dev/null",
                                      work / output};
                     }});
  with_dosbox = with_dosbox && dosbox_installed();
  if (with_dosbox) {
    for (const std::string& core : dosbox_cores) {
      const std::string conf = "dosbox-" + core + ".conf";
      work.write(conf, "[cpu]\ncore=" + core +
                           "\ncputype=auto\ncycles=max\n[mixer]\nnosound=true\n"
                           "[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n");
      runners.push_back(
          {"dosbox-" + core, [&, conf](const std::string& program, const std::string& output) {
             return Process{{"dosbox", "-conf", work / conf, "-c", "mount c " + work.path(), "-c",
                             "c:", "-c", program + " > " + output, "-c", "exit"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                            "/dev/null",
                            "/dev/null"};
           }});
    }
  } else {
    std::printf("DOSBox not installed or not asked for: only our side runs\n");
  }

  // samples[workload][runner]
  std::vector<std::vector<Sample>> samples(workloads.size(), std::vector<Sample>(runners.size()));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < runners.size(); ++k) {
      // Each round starts with another side, so none always runs first.
      const std::size_t s = (k + static_cast<std::size_t>(round)) % runners.size();
      const Runner& runner = runners[s];
      for (std::size_t w = 0; w < workloads.size(); ++w) {
        const ComWorkload& workload = workloads[w];
        Timing taken[2];
        const std::string programs[2] = {workload.name + "1.COM", workload.name + "N.COM"};
        const std::string* expected[2] = {&workload.expected_once, &workload.expected_many};
        for (int version = 0; version < 2; ++version) {
          const std::string output = "OUT" + std::to_string(version) + ".TXT";
          work.write(output, "");
          const std::optional<Timing> t = run_timed(runner.process(programs[version], output));
          if (!t || text_of(work, output) != *expected[version]) {
            std::printf("%s: %s FAILED in round %d (printed [%s], expected [%s])\n",
                        runner.name.c_str(), programs[version].c_str(), round + 1,
                        text_of(work, output).c_str(), expected[version]->c_str());
            return 1;
          }
          taken[version] = *t;
        }
        samples[w][s].cpu_work.push_back(taken[1].cpu_ms - taken[0].cpu_ms);
        samples[w][s].wall_work.push_back(taken[1].wall_ms - taken[0].wall_ms);
        samples[w][s].cpu_many.push_back(taken[1].cpu_ms);
      }
    }
  }

  std::printf(
      "whole processes, %d rounds interleaved; the work is the many-pass run minus the "
      "one-pass run; medians [quartiles]\n",
      rounds);
  for (std::size_t w = 0; w < workloads.size(); ++w) {
    std::printf("%s\n", workloads[w].what.c_str());
    const Quartiles ours = quartiles(samples[w][0].cpu_work);
    for (std::size_t s = 0; s < runners.size(); ++s) {
      const Quartiles cpu = quartiles(samples[w][s].cpu_work);
      const Quartiles wall = quartiles(samples[w][s].wall_work);
      const Quartiles whole = quartiles(samples[w][s].cpu_many);
      // Fewer milliseconds are more instructions: the quartiles swap ends.
      auto mips = [&](double ms) { return ms > 0 ? workloads[w].instructions / ms / 1e3 : 0.0; };
      std::printf(
          "  %-15s work cpu %8.1f ms [%.1f-%.1f] = %6.0f M instr/s [%.0f-%.0f]  work wall %8.1f "
          "ms [%.1f-%.1f]  whole run cpu %8.1f ms",
          runners[s].name.c_str(), cpu.median, cpu.low, cpu.high, mips(cpu.median), mips(cpu.high),
          mips(cpu.low), wall.median, wall.low, wall.high, whole.median);
      if (s > 0) std::printf("  ours/this cpu %.2f", ours.median / cpu.median);
      std::printf("\n");
    }
  }
  return 0;
}

}  // namespace bench
