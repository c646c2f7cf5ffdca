// Resolving DOS names on drive C, which holds the current directory (D is another folder): a
// name that stays below the current directory, one that climbs with "..", one given from the
// drive's root, and one that climbs past the root. Only a name that climbs out of the current
// directory asks where its drive's folder is (the current directory and the drive map).
#include <benchmark/benchmark.h>

#include <string>

#include "dos/dos_path.h"
#include "dos/environment.h"
#include "testkit/temp_folder.h"

namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

void resolve(benchmark::State& state, const char* dos_name) {
  TempFolder tmp;
  tmp.make_folder("Docs");
  tmp.make_folder("Docs/Sub");
  tmp.make_folder("other");
  tmp.write("Docs/Sub/notes.txt", "");
  tmp.write("readme", "");
  dos::Environment environment;
  environment.set("DOSDECK_DRIVE_C", tmp.path());
  environment.set("DOSDECK_DRIVE_D", tmp / "other");
  const ScopedCurrentDirectory cwd(tmp / "Docs/Sub");
  dos::DosNames names{environment};
  for (auto _ : state) {
    dos::DosResult<dos::HostName> name = names.resolve(dos_name);
    if (!name || !name->exists) state.SkipWithError("not found");
    benchmark::DoNotOptimize(name);
  }
}

BENCHMARK_CAPTURE(resolve, below, "notes.txt");
BENCHMARK_CAPTURE(resolve, climbing, "..\\..\\readme");
BENCHMARK_CAPTURE(resolve, from_the_root, "C:\\Docs\\Sub\\notes.txt");
BENCHMARK_CAPTURE(resolve, past_the_root, "C:..\\..\\..\\..\\readme");

}  // namespace

BENCHMARK_MAIN();
