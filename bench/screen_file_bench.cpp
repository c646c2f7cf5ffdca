// Showing the largest screen file (a 63,900-byte text) with standard output redirected into a
// file, inside this process: the whole .COM path (reading the image, laying out memory, the
// interpreter and the DOS services), once with the display loop carried out natively (as
// programs run) and once instruction by instruction, one DOS call per byte. The same beside
// `cat`, both as whole processes, is screen_file_show_bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/com_program.h"
#include "host/host_console.h"
#include "host/terminal.h"
#include "host/terminal_video.h"
#include "testkit/test_machine.h"
#include "common/screen_file.h"

namespace {

namespace fs = std::filesystem;

// The text and its screen file in a private folder, removed at the end of the run.
class Files {
 public:
  Files() {
    std::string pattern = (fs::temp_directory_path() / "screen-file-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    const std::string line =
        "\xBA DOCS     TXT      1234  3-07-94  1:45p \xB3 \xB1\xCC\xCD\xB5 \xBA\r\n";
    std::string text;
    while (text.size() < common::kMaxScreenText) text += line;
    text.resize(common::kMaxScreenText);
    std::ofstream(com_path(), std::ios::binary) << common::make_screen_file(text);
  }
  ~Files() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  bool ok() const { return !folder_.empty() && fs::file_size(com_path()) == 63'925; }
  fs::path com_path() const { return folder_ / "DOCS.COM"; }
  fs::path output_path() const { return folder_ / "listing.txt"; }

 private:
  fs::path folder_;
};

int open_output(const Files& files) {
  return ::open(files.output_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void show_screen_file(benchmark::State& state, bool native_loop) {
  Files files;
  if (!files.ok()) {
    state.SkipWithError("no screen file");
    return;
  }
  com::ComOptions options;
  options.native_display_loop = native_loop;
  for (auto _ : state) {
    const int fd = open_output(files);
    host::Terminal no_terminal(-1);
    host::TerminalVideo video(no_terminal);
    host::HostConsole console(no_terminal, video, fd);
    testkit::FakeClock clock;
    testkit::ScriptedKeyboard keyboard(clock);
    dos::Machine machine{video, console, keyboard, clock};
    const dos::DosResult<dos::ExitWord> word =
        com::run_com_program(machine, files.com_path(), {}, options);
    ::close(fd);
    if (!word.ok() || *word != 0) state.SkipWithError("the screen file did not run");
  }
  if (fs::file_size(files.output_path()) != common::kMaxScreenText + 1) {
    state.SkipWithError("wrong output size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 63'925));
}

void BM_ScreenFileIntoFile(benchmark::State& state) { show_screen_file(state, true); }
BENCHMARK(BM_ScreenFileIntoFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScreenFileIntoFileByInstructions(benchmark::State& state) {
  show_screen_file(state, false);
}
BENCHMARK(BM_ScreenFileIntoFileByInstructions)->Unit(benchmark::kMicrosecond)->UseRealTime();


}  // namespace

BENCHMARK_MAIN();
