// Options of our own on a benchmark's command line (sizes of the work), taken out of argv
// before Google Benchmark reads the rest, so its own flags keep working beside them.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace bench {

// The value of "--name=N", or `fallback` when it is not given.
inline long take_option(int& argc, char** argv, std::string_view name, long fallback) {
  const std::string prefix = "--" + std::string(name) + "=";
  for (int i = 1; i < argc; ++i) {
    if (!std::string_view(argv[i]).starts_with(prefix)) continue;
    const long value = std::strtol(argv[i] + prefix.size(), nullptr, 10);
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return value;
  }
  return fallback;
}

}  // namespace bench
