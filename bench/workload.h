// What the copy benchmarks share: a folder of small text files to copy, emptying a target
// folder between rounds, and starting a host program (the host's own copy tools) to compare.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/temp_folder.h"

namespace bench {

struct SmallFiles {
  std::vector<std::string> paths;
  long bytes = 0;
};

// `count` files named prefix00000.txt on, of 1 to 8 KiB each, as a working folder's texts run.
inline SmallFiles write_small_files(const testkit::TempFolder& folder, long count,
                                    const char* prefix) {
  SmallFiles files;
  files.paths.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%05ld.txt", prefix, i);
    const std::string bytes(static_cast<std::size_t>(1024 + (i * 577) % 7168),
                            static_cast<char>('a' + i % 26));
    folder.write(name, bytes);
    files.paths.push_back(folder / name);
    files.bytes += static_cast<long>(bytes.size());
  }
  return files;
}

inline void empty_folder(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    std::filesystem::remove(entry.path());
  }
}

// Starts a host program with its arguments and waits for it; false unless it ended with 0.
inline bool run_process(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
