// The console host's one loop: every file descriptor it waits on (the program's terminal, the
// user's keys, signals, a headless script, the BIOS service and its clients) is an FdWatch, and
// one poll covers them all. A watch may be added or removed at any time, from inside ready()
// too, which is how a service adds a client it has just accepted or drops one that left.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <vector>

namespace console {

class FdWatch {
 public:
  virtual ~FdWatch() = default;
  virtual int fd() const = 0;
  // The poll events wanted this round (POLLIN, POLLOUT); 0 leaves the descriptor out of it.
  virtual short events() const = 0;
  // The descriptor is ready (or hung up, or in error: revents says which).
  virtual void ready(short revents) = 0;
};

class EventLoop {
 public:
  void watch(FdWatch& watch);
  void unwatch(FdWatch& watch);

  // Waits until a watched descriptor is ready or the timeout has passed (none: no bound), and
  // hands every readiness to its watch. A signal that interrupts the wait just returns.
  void run_once(std::optional<std::chrono::milliseconds> timeout);

 private:
  std::vector<FdWatch*> watches_;
  std::vector<pollfd> polled_;
  std::vector<FdWatch*> polled_watches_;
};

}  // namespace console
