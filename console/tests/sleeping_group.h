// A process group of two sleeping processes for the tests of freezing the foreground program,
// and the state /proc shows for a process.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace console::test_support {

// The state letter of /proc/PID/stat ('T' while stopped).
inline char state_of(pid_t pid) {
  std::ifstream file(std::string("/proc/").append(std::to_string(pid)).append("/stat"));
  std::string line;
  std::getline(file, line);
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

inline bool reaches_state(pid_t pid, bool stopped) {
  for (int i = 0; i < 200; ++i) {
    if ((state_of(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A group of two sleeping processes: the leader in `first`, the one it starts later in `second`.
struct SleepingGroup {
  SleepingGroup(const std::filesystem::path& first, const std::filesystem::path& second) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    leader = fork();
    if (leader == 0) {
      setpgid(0, 0);
      if (chdir(first.c_str()) != 0) _exit(1);
      if (fork() == 0) {
        if (chdir(second.c_str()) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        pause();
        _exit(0);
      }
      pause();
      _exit(0);
    }
    setpgid(leader, leader);
    char x = 0;
    if (read(ready[0], &x, 1) != 1) std::abort();
    close(ready[0]);
    close(ready[1]);
  }
  ~SleepingGroup() {
    kill(-leader, SIGKILL);
    kill(-leader, SIGCONT);
    waitpid(leader, nullptr, 0);
  }
  pid_t leader = -1;
};

}  // namespace console::test_support
