// Start-up: FRAMLO drawing a frame and PICKYN answering a key typed ahead, each beside a
// statically linked hello, all whole processes started the same way, in a private folder (the
// marker files PICKYN writes stay there). CPU time is the measure (what the kernel charged
// the child); wall time is printed too. The three programs run from copies made in that
// folder, so that their files reach the page cache the same way (a file as its linker wrote it
// starts measurably faster or slower than a copy of it). --rounds=N (301).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 301));
  testkit::TempFolder work;
  work.write("keys", "yyyy\r\r");
  const std::string keys = work / "keys";
  if (chdir(work.path().c_str()) != 0) return 1;
  auto copy_of = [&](const char* binary) {
    const std::string copy = work / std::filesystem::path(binary).filename().string();
    std::filesystem::copy_file(binary, copy);
    return copy;
  };
  const std::string framlo = copy_of(FRAMLO_BINARY);
  const std::string pickyn = copy_of(PICKYN_BINARY);
  const std::string static_hello = copy_of(STATIC_HELLO_BINARY);
  auto hello = [&] { return bench::Process{{static_hello}, {}, "/dev/null"}; };
  const bench::Side hello_side{"hello", nullptr, hello, nullptr};
  const bench::Comparison comparisons[] = {
      {"FRAMLO 5 10 15 60 d",
       {"framlo", nullptr,
        [&] { return bench::Process{{framlo, "5", "10", "15", "60", "d"}, {}, keys}; },
        nullptr},
       hello_side},
      {"PICKYN 10 20 y, y typed ahead",
       {"pickyn", [] { unlink("YES.YES"); },
        [&] { return bench::Process{{pickyn, "10", "20", "y"}, {}, keys}; },
        [&] { return work.exists("YES.YES"); }},
       hello_side},
  };
  std::printf("whole processes, %d rounds interleaved; medians [quartiles]\n", rounds);
  bool all_right = true;
  for (const bench::Comparison& c : comparisons) all_right = bench::compare(c, rounds) && all_right;
  return all_right ? 0 : 1;
}
