// NUVEX's copying of every match (its copy step, without the screens and their timed waits)
// beside `cp -u --preserve=timestamps` and `rsync -rt --update`, each started as a child process
// in the same run, on one folder of small files: a first copy into an empty folder (emptying
// it is not timed) and a re-run over a destination that is already up to date. --files=N
// (5,000) sets the work.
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
#include "nuvex/nuvex.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

using testkit::ScopedVariable;
using testkit::TempFolder;

long g_files = 5'000;

struct Sources {
  Sources() { files = bench::write_small_files(folder, g_files, "file"); }
  testkit::TempFolder folder;
  bench::SmallFiles files;
};

Sources& sources() {
  static Sources instance;
  return instance;
}

enum class Destination { kEmpty, kUpToDate };

// One way of copying the source folder into a target folder.
class Copier {
 public:
  virtual ~Copier() = default;
  // Whether the copy did what it should.
  virtual bool copy(const std::string& target, Destination destination) = 0;
};

class NuvexCopier final : public Copier {
 public:
  bool copy(const std::string& target, Destination destination) override {
    ScopedVariable t("DOSDECK_DRIVE_T", target);
    auto run = std::make_unique<common::Run>(machine_.machine);
    const nuvex::CopyTally tally = nuvex::copy_matches(*run, "S:\\*.*", "T:\\");
    const nuvex::CopyTally expected = destination == Destination::kEmpty
                                          ? nuvex::CopyTally{static_cast<int>(g_files), 0, 0}
                                          : nuvex::CopyTally{0, static_cast<int>(g_files), 0};
    return tally == expected;
  }

 private:
  ScopedVariable source_drive_{"DOSDECK_DRIVE_S", sources().folder.path()};
  testkit::TestMachine machine_;
};

// As a shell runs it: `cp -u --preserve=timestamps src/* target`.
class CpCopier final : public Copier {
 public:
  bool copy(const std::string& target, Destination) override {
    std::vector<std::string> arguments = {"cp", "-u", "--preserve=timestamps", "-t", target};
    arguments.insert(arguments.end(), sources().files.paths.begin(), sources().files.paths.end());
    return bench::run_process(arguments);
  }
};

class RsyncCopier final : public Copier {
 public:
  bool copy(const std::string& target, Destination) override {
    return bench::run_process(
        {"rsync", "-rt", "--update", sources().folder.path() + "/", target + "/"});
  }
};

template <typename C>
void BM_Copy(benchmark::State& state, Destination destination) {
  Sources& src = sources();
  TempFolder target;
  C copier;
  if (destination == Destination::kUpToDate && !copier.copy(target.path(), Destination::kEmpty)) {
    state.SkipWithError("the first copy failed");
    return;
  }
  for (auto _ : state) {
    if (destination == Destination::kEmpty) {
      state.PauseTiming();
      bench::empty_folder(target.path());
      state.ResumeTiming();
    }
    if (!copier.copy(target.path(), destination)) {
      state.SkipWithError("the copy did not do what it should");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * g_files);
  if (destination == Destination::kEmpty) {
    state.SetBytesProcessed(state.iterations() * src.files.bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_files = bench::take_option(argc, argv, "files", g_files);
  const Destination empty = Destination::kEmpty;
  const Destination up_to_date = Destination::kUpToDate;
  // Wall-clock time throughout: the host tools work in children, which the CPU clock of this
  // process never sees.
  for (auto* bm : {
           benchmark::RegisterBenchmark("FirstCopy/nuvex", BM_Copy<NuvexCopier>, empty),
           benchmark::RegisterBenchmark("FirstCopy/cp", BM_Copy<CpCopier>, empty),
           benchmark::RegisterBenchmark("FirstCopy/rsync", BM_Copy<RsyncCopier>, empty),
           benchmark::RegisterBenchmark("UpToDate/nuvex", BM_Copy<NuvexCopier>, up_to_date),
           benchmark::RegisterBenchmark("UpToDate/cp", BM_Copy<CpCopier>, up_to_date),
           benchmark::RegisterBenchmark("UpToDate/rsync", BM_Copy<RsyncCopier>, up_to_date),
       }) {
    bm->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  sources();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
