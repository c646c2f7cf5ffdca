// NUVEX beside `cp -u --preserve=timestamps`, both whole processes started the same way: many
// small files into an empty folder, the same again over a destination that is up to date, and
// one large file. The workloads are made once; after every run the destination is compared
// with the source, byte for byte and stamp for stamp. --files=N (5,000) of --file_kb=N (4) KB,
// --large_mb=N (500), --rounds=N (11). Prints medians with quartiles and the ratios.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool same_stamp(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec;
}

// Whether `target` holds exactly the files of `source`, with their bytes and stamps.
bool same_files(const std::string& source, const std::string& target) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename();
    const std::string copy = target + "/" + name;
    if (!same_stamp(entry.path(), copy) || read_file(entry.path()) != read_file(copy)) {
      std::printf("  %s differs\n", copy.c_str());
      return false;
    }
    ++count;
  }
  return count == static_cast<std::size_t>(std::distance(fs::directory_iterator(target), {}));
}

void empty_folder(const std::string& path) {
  for (const auto& entry : fs::directory_iterator(path)) fs::remove(entry.path());
}

void write_file(const std::string& path, std::size_t bytes, unsigned seed) {
  std::string data(bytes, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(bytes));
  // An old stamp, as files that are copied again usually have.
  const timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 123'456'789}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bench::Process nuvex(const std::string& source, const std::string& source_spec,
                     const std::string& target, const std::string& keys) {
  return {{NUVEX_BINARY, source_spec, "T:\\"},
          {{"DOSDECK_DRIVE_S", source}, {"DOSDECK_DRIVE_T", target}},
          keys};
}

}  // namespace

int main(int argc, char** argv) {
  const long files = bench::option(argc, argv, "files", 5'000);
  const long file_kb = bench::option(argc, argv, "file_kb", 4);
  const long large_mb = bench::option(argc, argv, "large_mb", 500);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 11));

  testkit::TempFolder work;
  work.make_folder("small");
  work.make_folder("large");
  work.make_folder("into_empty");
  work.make_folder("up_to_date");
  work.make_folder("large_copy");
  const std::string small = work / "small";
  const std::string large = work / "large";
  std::vector<std::string> small_files;
  for (long i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/file%05ld.dat", i);
    write_file(small + name, static_cast<std::size_t>(file_kb) * 1024, static_cast<unsigned>(i));
    small_files.push_back(small + name);
  }
  write_file(large + "/large.bin", static_cast<std::size_t>(large_mb) << 20, 7);
  // NUVEX ends with a timed wait for a key: a key waiting on standard input ends it at once.
  work.write("keys", "          ");
  const std::string keys = work / "keys";

  auto cp_many = [&](const std::string& target) {
    std::vector<std::string> arguments = {"cp", "-u", "--preserve=timestamps", "-t", target};
    arguments.insert(arguments.end(), small_files.begin(), small_files.end());
    return bench::Process{arguments, {}, "/dev/null"};
  };
  const std::string into_empty = work / "into_empty";
  const std::string up_to_date = work / "up_to_date";
  const std::string large_copy = work / "large_copy";
  if (!bench::run_timed(cp_many(up_to_date))) return 1;

  std::printf("whole processes, %d rounds interleaved; medians [quartiles]\n", rounds);
  const std::string many = std::to_string(files) + " files of " + std::to_string(file_kb) + " KB";
  const bench::Comparison comparisons[] = {
      {many + ", empty target",
       {"nuvex", [&] { empty_folder(into_empty); },
        [&] { return nuvex(small, "S:\\*.*", into_empty, keys); },
        [&] { return same_files(small, into_empty); }},
       {"cp", [&] { empty_folder(into_empty); }, [&] { return cp_many(into_empty); },
        [&] { return same_files(small, into_empty); }}},
      {many + ", up to date",
       {"nuvex", nullptr, [&] { return nuvex(small, "S:\\*.*", up_to_date, keys); },
        [&] { return same_files(small, up_to_date); }},
       {"cp", nullptr, [&] { return cp_many(up_to_date); },
        [&] { return same_files(small, up_to_date); }}},
      {"one file of " + std::to_string(large_mb) + " MB",
       {"nuvex", [&] { empty_folder(large_copy); },
        [&] { return nuvex(large, "S:\\LARGE.BIN", large_copy, keys); },
        [&] { return same_files(large, large_copy); }},
       {"cp", [&] { empty_folder(large_copy); },
        [&] {
          return bench::Process{
              {"cp", "-u", "--preserve=timestamps", large + "/large.bin", large_copy + "/large.bin"},
              {},
              "/dev/null"};
        },
        [&] { return same_files(large, large_copy); }}},
  };
  bool all_right = true;
  for (const bench::Comparison& c : comparisons) all_right = bench::compare(c, rounds) && all_right;
  return all_right ? 0 : 1;
}
