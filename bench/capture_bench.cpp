// The resident capture inside the console host, whole processes: `dosdeck --headless` runs a
// shell that installs GRABKEEP and sleeps; the benchmark types Alt-0 through the host's script
// and times each press from the moment its line is written to the moment the capture file holds
// that capture's 25 lines. The first capture (the copy's first pop-up) is not counted.
// --rounds=N (100) presses. Prints the median and the worst.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

long size_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Waits (polling finely) until the file holds at least `size` bytes; false after `bound`.
bool wait_for_size(const std::string& path, long size, std::chrono::milliseconds bound) {
  const Clock::time_point end = Clock::now() + bound;
  while (size_of(path) < size) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

void put(int fd, const std::string& line) {
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    std::perror("script");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 100));
  testkit::TempFolder folder;
  const std::string script = folder.path() + "/script";
  const std::string capture = folder.path() + "/cap.txt";
  if (mkfifo(script.c_str(), 0600) != 0) return 1;

  const std::string path = folder_of(DOSDECK_BINARY) + ":" + folder_of(GRABKEEP_BINARY) + ":" +
                           (getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin");
  const pid_t host = fork();
  if (host == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("PATH", path.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(DOSDECK_BINARY, "dosdeck", "--headless", "--script", script.c_str(), "sh", "-c",
          "grabkeep cap.txt; echo READY; sleep 600", static_cast<char*>(nullptr));
    _exit(127);
  }
  const int to_host = open(script.c_str(), O_WRONLY);
  put(to_host,
      "timeout 600\nwait screen READY\nkeys \x1b"
      "0\n");
  bool ok = wait_for_size(capture, 1, std::chrono::seconds(20));
  // The first capture is whole once the file has stopped growing for a while.
  long one_capture = size_of(capture);
  for (int still = 0; ok && still < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = size_of(capture);
    still = now == one_capture ? still + 1 : 0;
    one_capture = now;
  }
  std::vector<double> ms;
  for (int i = 0; ok && i < rounds; ++i) {
    const Clock::time_point pressed = Clock::now();
    put(to_host,
        "keys \x1b"
        "0\n");
    const long expected = one_capture * (i + 2);
    ok = wait_for_size(capture, expected, std::chrono::seconds(5)) && size_of(capture) == expected;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
    // The file is whole a moment before the copy tells the host it is done, and a press during
    // a capture is the foreground program's key: the next press waits for the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  close(to_host);
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  if (!ok || ms.empty()) {
    std::printf("capture: FAILED after %zu presses (file %ld bytes)\n", ms.size(),
                size_of(capture));
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "capture after Alt-0, %d presses: median %.2f ms, worst %.2f ms (25 lines, %ld bytes)\n",
      rounds, ms[ms.size() / 2], ms.back(), one_capture);
  return 0;
}
