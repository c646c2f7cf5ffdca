// The foreground program of the console host's terminal, as the resident kit needs it around a
// pop-up: its process group frozen and let go again, and the folder it is working in (which is
// where a capture file named without a folder belongs).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace console {

struct ProcessStat {
  pid_t group = 0;
  unsigned long long start_time = 0;
};
// The process group and start time from the text of /proc/PID/stat: the fields after the
// command name, which is in parentheses and may itself hold blanks, parentheses and line feeds.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// The process group in the foreground of the terminal on `master_fd`; nothing when none is.
std::optional<pid_t> foreground_group(int master_fd);

// The current folder of the newest process in `group` (the program the user works with is the
// last one started there); nothing when the group has no process left, or its folder cannot be
// read.
std::optional<std::string> current_folder_of_group(pid_t group);

// Stops every process of the group for as long as it lives, and lets them go on when it ends.
class FrozenGroup {
 public:
  explicit FrozenGroup(pid_t group);
  ~FrozenGroup();
  FrozenGroup(const FrozenGroup&) = delete;
  FrozenGroup& operator=(const FrozenGroup&) = delete;

  bool frozen() const { return frozen_; }

 private:
  pid_t group_;
  bool frozen_ = false;
};

}  // namespace console
