// Printing in DOS output mode into a file or a pipe: the cost of a 60 KB text, with the count
// of write() calls it takes (a handful, never one per byte).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/run.h"
#include "common/screen.h"
#include "host/host_console.h"
#include "host/terminal.h"
#include "host/terminal_video.h"
#include "testkit/test_machine.h"

namespace {

std::string sixty_kilobytes_of_text() {
  std::string text;
  const std::string line =
      "Printed through DOS: box \\\\205\\\\205 and an escape \\#[0m, then the line end.\r\n";
  while (text.size() < 60 * 1024) text += line;
  return text;
}

// Prints the text once per iteration into `fd` and reports write() calls per print.
void print_into(benchmark::State& state, int fd) {
  const std::string text = sixty_kilobytes_of_text();
  host::Terminal no_terminal(-1);
  host::TerminalVideo video(no_terminal);
  host::HostConsole console(no_terminal, video, fd);
  testkit::FakeClock clock;
  testkit::ScriptedKeyboard keyboard(clock);
  dos::Machine machine{video, console, keyboard, clock, dos::no_programs()};
  common::Run run(machine);
  common::set_dos_output(run);
  for (auto _ : state) {
    common::print_text(run, text);
    console.flush();
  }
  state.counters["write_calls_per_print"] = benchmark::Counter(
      static_cast<double>(console.write_calls()) / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PrintIntoFile(benchmark::State& state) {
  std::string name = (std::filesystem::temp_directory_path() / "console-bench-XXXXXX").string();
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  ::unlink(name.c_str());
  print_into(state, fd);
  ::close(fd);
}
BENCHMARK(BM_PrintIntoFile);

void BM_PrintIntoPipe(benchmark::State& state) {
  int fds[2];
  if (::pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  std::thread drain([fd = fds[0]] {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  print_into(state, fds[1]);
  ::close(fds[1]);
  drain.join();
  ::close(fds[0]);
}
BENCHMARK(BM_PrintIntoPipe);

}  // namespace

BENCHMARK_MAIN();
