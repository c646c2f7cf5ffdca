// Whole-process benchmarks: both sides of a comparison are programs started the same way (fork,
// exec, wait4), timed from the fork to the end of the wait, with the CPU time the kernel
// charged the child. Rounds interleave the sides (A B, then B A), each run is checked after it
// ends (a fast wrong result counts for nothing), and the report gives medians, their quartiles
// and the ratio of the medians with the quartiles of the per-round ratios.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Process {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child only
  std::string input = "/dev/null";  // standard input
  std::string output = "/dev/null";  // standard output; standard error goes to /dev/null
};

struct Timing {
  double wall_ms = 0;
  double cpu_ms = 0;
};

inline double ms_of(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs the process to its end; nullopt unless it exited with 0.
inline std::optional<Timing> run_timed(const Process& process) {
  std::vector<char*> argv;
  for (const std::string& a : process.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : process.environment) setenv(name.c_str(), value.c_str(), 1);
    const int in = open(process.input.c_str(), O_RDONLY);
    const int out = open(process.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return Timing{(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6,
                ms_of(usage.ru_utime) + ms_of(usage.ru_stime)};
}

struct Quartiles {
  double low = 0, median = 0, high = 0;
};

inline Quartiles quartiles(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[static_cast<std::size_t>(q * (values.size() - 1) + 0.5)]; };
  return {at(0.25), at(0.5), at(0.75)};
}

// One side of a comparison: how to prepare the ground (not timed), the process, and the check.
struct Side {
  std::string name;
  std::function<void()> prepare;
  std::function<Process()> process;
  std::function<bool()> check;
};

struct Comparison {
  std::string workload;
  Side ours;
  Side reference;
};

// Runs `rounds` interleaved rounds and prints one line per measure; false when a run failed or
// its result was wrong.
inline bool compare(const Comparison& c, int rounds) {
  std::vector<double> wall[2], cpu[2], wall_ratio, cpu_ratio;
  const Side* sides[2] = {&c.ours, &c.reference};
  for (int round = 0; round < rounds; ++round) {
    Timing taken[2];
    for (int k = 0; k < 2; ++k) {
      const int s = round % 2 == 0 ? k : 1 - k;  // A B, then B A
      const Side& side = *sides[s];
      if (side.prepare) side.prepare();
      const std::optional<Timing> t = run_timed(side.process());
      if (!t || (side.check && !side.check())) {
        std::printf("%-34s %-6s FAILED in round %d%s\n", c.workload.c_str(), side.name.c_str(),
                    round + 1, t ? " (wrong result)" : " (exit code)");
        return false;
      }
      taken[s] = *t;
      wall[s].push_back(t->wall_ms);
      cpu[s].push_back(t->cpu_ms);
    }
    wall_ratio.push_back(taken[0].wall_ms / taken[1].wall_ms);
    cpu_ratio.push_back(taken[1].cpu_ms > 0 ? taken[0].cpu_ms / taken[1].cpu_ms : 0);
  }
  auto line = [&](const char* measure, std::vector<double>* values, std::vector<double>& ratio) {
    const Quartiles a = quartiles(values[0]);
    const Quartiles b = quartiles(values[1]);
    const Quartiles r = quartiles(ratio);
    std::printf(
        "%-34s %-4s %-6s %9.3f ms [%.3f-%.3f]  %-6s %9.3f ms [%.3f-%.3f]  ratio %.3f "
        "(per round %.3f [%.3f-%.3f])\n",
        c.workload.c_str(), measure, c.ours.name.c_str(), a.median, a.low, a.high,
        c.reference.name.c_str(), b.median, b.low, b.high, a.median / b.median, r.median, r.low,
        r.high);
  };
  line("wall", wall, wall_ratio);
  line("cpu", cpu, cpu_ratio);
  std::fflush(stdout);
  return true;
}

// "--name=N" from the command line, or `fallback`.
inline long option(int argc, char** argv, const std::string& name, long fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with(prefix)) return std::strtol(arg.c_str() + prefix.size(), nullptr, 10);
  }
  return fallback;
}

}  // namespace bench
