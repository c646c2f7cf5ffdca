// The text of /proc/PID/stat, which the resident kit reads to find the foreground program's
// folder. Any bytes are read without harm; and a line the kernel could write, with any command
// name (up to 15 bytes, blanks, parentheses and line feeds among them) and any group and start
// time, is read back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/foreground.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)console::parse_process_stat(input);

  if (size < 12) return 0;
  std::uint32_t group = 0;
  std::uint64_t start_time = 0;
  for (int i = 0; i < 4; ++i) group = group << 8 | data[i];
  for (int i = 4; i < 12; ++i) start_time = start_time << 8 | data[i];
  group &= 0x3FFFFFFF;  // a pid_t the kernel hands out
  std::string name(input.substr(12, 15));
  for (char& c : name) {
    if (c == '\0') c = ' ';  // the kernel ends a command name at its first NUL
  }
  const std::string line = "4242 (" + name + ") S 1 " + std::to_string(group) +
                           " 4242 34816 4242 4194304 120 0 0 0 0 0 0 0 20 0 1 0 " +
                           std::to_string(start_time) + " 8863744 897 18446744073709551615\n";
  const std::optional<console::ProcessStat> stat = console::parse_process_stat(line);
  if (!stat || stat->group != static_cast<pid_t>(group) || stat->start_time != start_time) {
    std::abort();
  }
  return 0;
}
