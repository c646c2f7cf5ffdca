// File search over one big folder: a search reads the folder once and then hands out its
// matches, so the time grows linearly with the folder's entries, whether every entry matches
// or only one. Every name here is too long for DOS, so each has an alias: the first search of
// the folder numbers them all ("...FirstTime", a new run each time), a later one finds the
// folder's names as they were and keeps them. --entries=N sets the largest folder (100,000 by
// default); the others are 1/8, 1/4 and 1/2 of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/options.h"
#include "common/files.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

using testkit::TempFolder;

// One folder per size, made once and kept for the whole run.
const TempFolder& folder_of(long entries) {
  static std::map<long, std::unique_ptr<TempFolder>> folders;
  auto& folder = folders[entries];
  if (!folder) {
    folder = std::make_unique<TempFolder>();
    char name[32];
    for (long i = 0; i < entries; ++i) {
      std::snprintf(name, sizeof name, "file%06ld.dat", i);
      folder->write(name, "");
    }
  }
  return *folder;
}

void search(benchmark::State& state, const char* filespec, bool every_entry,
            bool first_time = false) {
  const long entries = state.range(0);
  testkit::TestMachine machine{
      testkit::environment_of({{"DOSDECK_DRIVE_D", folder_of(entries).path()}})};
  auto run = std::make_unique<common::Run>(machine.machine);
  long found = 0;
  for (auto _ : state) {
    if (first_time) run = std::make_unique<common::Run>(machine.machine);
    found = 0;
    for (auto match = common::find_first(*run, filespec); match;
         match = common::find_next(*run)) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  if (found != (every_entry ? entries : 1)) state.SkipWithError("wrong number of matches");
  state.SetComplexityN(entries);
  state.SetItemsProcessed(state.iterations() * entries);
}

void BM_SearchEveryEntry(benchmark::State& state) { search(state, "D:\\*.DAT", true); }
void BM_SearchOneName(benchmark::State& state) { search(state, "D:\\FILE000001.DAT", false); }
void BM_SearchOneNameFirstTime(benchmark::State& state) {
  search(state, "D:\\FILE000001.DAT", false, true);
}

}  // namespace

int main(int argc, char** argv) {
  const long largest = bench::take_option(argc, argv, "entries", 100'000);
  for (auto* bm :
       {benchmark::RegisterBenchmark("SearchEveryEntry", BM_SearchEveryEntry),
        benchmark::RegisterBenchmark("SearchOneName", BM_SearchOneName),
        benchmark::RegisterBenchmark("SearchOneNameFirstTime", BM_SearchOneNameFirstTime)}) {
    bm->Arg(largest / 8)->Arg(largest / 4)->Arg(largest / 2)->Arg(largest);
    bm->Complexity(benchmark::oN);
    bm->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
