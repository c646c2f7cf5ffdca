// copy_file beside the host's own copy: many small files (found by a search and copied one by
// one, as a program copies the matches of a filespec) and one large file, each also copied by
// `cp --preserve=timestamps` started as a child process in the same run. Every copy goes into
// an empty folder; emptying it is not timed. --small_files=N (5,000) and --large_mb=N (64;
// 500 for the full measure) set the work.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/options.h"
#include "bench/workload.h"
#include "common/files.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

using testkit::ScopedVariable;
using testkit::TempFolder;

long g_small_files = 5'000;
long g_large_mb = 64;

struct Sources {
  Sources() {
    small = bench::write_small_files(folder, g_small_files, "small");
    large_folder.write("large.bin", std::string(static_cast<std::size_t>(g_large_mb) << 20, 'L'));
  }
  testkit::TempFolder folder;
  testkit::TempFolder large_folder;
  bench::SmallFiles small;
};

Sources& sources() {
  static Sources instance;
  return instance;
}

void run_cp(std::vector<std::string> arguments, benchmark::State& state) {
  arguments.insert(arguments.begin(), "cp");
  if (!bench::run_process(arguments)) state.SkipWithError("cp failed");
}

void BM_SmallFiles_copy_file(benchmark::State& state) {
  Sources& src = sources();
  TempFolder target;
  ScopedVariable s("DOSDECK_DRIVE_S", src.folder.path());
  ScopedVariable t("DOSDECK_DRIVE_T", target.path());
  testkit::TestMachine machine;
  common::Run run(machine.machine);
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_folder(target.path());
    state.ResumeTiming();
    long copied = 0;
    for (auto match = common::find_first(run, "S:\\*.TXT"); match; match = common::find_next(run)) {
      common::Text to = "T:\\";
      to.append(run.files.found_name());
      if (common::copy_file(run, *match, to, common::CopyRule::kNewerOnly).outcome ==
          common::CopyOutcome::kCopied) {
        ++copied;
      }
    }
    if (copied != g_small_files) state.SkipWithError("not every file was copied");
  }
  state.SetItemsProcessed(state.iterations() * g_small_files);
  state.SetBytesProcessed(state.iterations() * src.small.bytes);
}

void BM_SmallFiles_cp(benchmark::State& state) {
  Sources& src = sources();
  TempFolder target;
  std::vector<std::string> arguments = {"--preserve=timestamps", "-t", target.path()};
  arguments.insert(arguments.end(), src.small.paths.begin(), src.small.paths.end());
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_folder(target.path());
    state.ResumeTiming();
    run_cp(arguments, state);
  }
  state.SetItemsProcessed(state.iterations() * g_small_files);
  state.SetBytesProcessed(state.iterations() * src.small.bytes);
}

void BM_LargeFile_copy_file(benchmark::State& state) {
  Sources& src = sources();
  TempFolder target;
  ScopedVariable l("DOSDECK_DRIVE_L", src.large_folder.path());
  ScopedVariable t("DOSDECK_DRIVE_T", target.path());
  testkit::TestMachine machine;
  common::Run run(machine.machine);
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_folder(target.path());
    state.ResumeTiming();
    if (common::copy_file(run, "L:\\LARGE.BIN", "T:\\LARGE.BIN", common::CopyRule::kNewerOnly)
            .outcome != common::CopyOutcome::kCopied) {
      state.SkipWithError("the copy failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * (g_large_mb << 20));
}

void BM_LargeFile_cp(benchmark::State& state) {
  Sources& src = sources();
  TempFolder target;
  const std::vector<std::string> arguments = {"--preserve=timestamps",
                                              src.large_folder / "large.bin", target / "large.bin"};
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_folder(target.path());
    state.ResumeTiming();
    run_cp(arguments, state);
  }
  state.SetBytesProcessed(state.iterations() * (g_large_mb << 20));
}

}  // namespace

int main(int argc, char** argv) {
  g_small_files = bench::take_option(argc, argv, "small_files", g_small_files);
  g_large_mb = bench::take_option(argc, argv, "large_mb", g_large_mb);
  // Side by side in one run: each pair shares its sources, made before the first is timed.
  // Wall-clock time throughout: cp's work is done in a child, which the CPU clock never sees.
  for (auto* bm : {benchmark::RegisterBenchmark("SmallFiles/copy_file", BM_SmallFiles_copy_file),
                   benchmark::RegisterBenchmark("SmallFiles/cp", BM_SmallFiles_cp),
                   benchmark::RegisterBenchmark("LargeFile/copy_file", BM_LargeFile_copy_file),
                   benchmark::RegisterBenchmark("LargeFile/cp", BM_LargeFile_cp)}) {
    bm->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  sources();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
