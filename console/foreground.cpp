// The foreground process group through the terminal, its processes through /proc.
#include "console/foreground.h"

#include <dirent.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace console {

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(text.substr(name_end + 1))};
  // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime stime
  // cutime cstime priority nice num_threads itrealvalue starttime
  std::string state;
  long long ppid = 0;
  long long group = 0;
  ProcessStat stat;
  fields >> state >> ppid >> group;
  std::string skipped;
  for (int i = 0; i < 16 && fields; ++i) fields >> skipped;
  fields >> stat.start_time;
  if (!fields) return std::nullopt;
  stat.group = static_cast<pid_t>(group);
  return stat;
}

namespace {

// The whole file, not its first line: a command name may hold a line feed.
std::optional<ProcessStat> process_stat(const char* pid) {
  std::ifstream file(std::string("/proc/").append(pid).append("/stat"));
  if (!file) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return parse_process_stat(text);
}

}  // namespace

std::optional<pid_t> foreground_group(int master_fd) {
  const pid_t group = tcgetpgrp(master_fd);
  if (group <= 0) return std::nullopt;
  return group;
}

std::optional<std::string> current_folder_of_group(pid_t group) {
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return std::nullopt;
  std::vector<std::pair<unsigned long long, std::string>> members;  // start time, pid
  while (const dirent* entry = readdir(proc.get())) {
    const char* name = entry->d_name;
    if (name[0] < '1' || name[0] > '9') continue;
    const std::optional<ProcessStat> stat = process_stat(name);
    if (stat && stat->group == group) members.emplace_back(stat->start_time, name);
  }
  // The newest first; a process that has just ended (its folder gone with it) is passed over.
  std::sort(members.begin(), members.end(), std::greater<>());
  for (const auto& [start, pid] : members) {
    std::array<char, 4096> target{};
    const std::string link = std::string("/proc/").append(pid).append("/cwd");
    const ssize_t size = readlink(link.c_str(), target.data(), target.size());
    if (size > 0 && static_cast<std::size_t>(size) < target.size()) {
      return std::string(target.data(), static_cast<std::size_t>(size));
    }
  }
  return std::nullopt;
}

FrozenGroup::FrozenGroup(pid_t group) : group_(group) {
  frozen_ = group_ > 1 && kill(-group_, SIGSTOP) == 0;
}

FrozenGroup::~FrozenGroup() {
  if (frozen_) kill(-group_, SIGCONT);
}

}  // namespace console
