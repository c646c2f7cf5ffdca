// What recording costs the console host's drawing: a frame that changes one row of the screen
// (a line of output), made by the renderer alone and then made and recorded into /dev/null. The
// recorder gathers its lines and writes 64 KiB at a time, so the difference is its JSON
// escaping, not system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <span>
#include <string>

#include "console/cast_recorder.h"
#include "console/renderer.h"
#include "screen/screen_model.h"

namespace {

// Writes a numbered line at the screen's last row and scrolls, as a program's output does.
void print_line(screen::ScreenModel& screen, int number) {
  std::string line = "\r\nline ";
  line += std::to_string(number);
  line += ": \xC4\xC4 some text of an ordinary length \xB3";
  screen.write_console(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

void frames(benchmark::State& state, bool recorded) {
  screen::ScreenModel screen;
  console::Renderer renderer;
  renderer.resize(screen::kModeRows, screen::kColumns);
  console::CastRecorder recorder(open("/dev/null", O_WRONLY | O_CLOEXEC), 80, 25, 0);
  int number = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    print_line(screen, ++number);
    const std::string frame = renderer.frame(screen, screen.take_damage(), screen.cursor());
    if (recorded) recorder.output(frame);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Frame(benchmark::State& state) { frames(state, false); }
void BM_FrameRecorded(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_Frame);
BENCHMARK(BM_FrameRecorded);

}  // namespace

BENCHMARK_MAIN();
