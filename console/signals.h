// The signals the console host acts on, taken in through a signalfd so that they arrive in the
// loop like any other input: the command ending (SIGCHLD), the user's terminal resized
// (SIGWINCH), and the requests to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT). They are blocked
// while the host runs; the command starts with none blocked.
#pragma once

#include <functional>
#include <optional>

#include "console/event_loop.h"

namespace console {

class SignalWatch final : public FdWatch {
 public:
  explicit SignalWatch(std::function<void(int)> on_signal);
  ~SignalWatch() override;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int fd() const override { return fd_; }
  short events() const override { return POLLIN; }
  void ready(short revents) override;

 private:
  int fd_ = -1;
  std::function<void(int)> on_signal_;
};

// A request to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) that has arrived and still waits, held,
// for the loop to take it: looked at without taking it, so the loop still sees it.
std::optional<int> pending_end_signal();

// Ends this process by `signal` as if it had never been caught, once the host has put
// everything back: the parent sees the same end it would have seen without the host.
[[noreturn]] void end_by_signal(int signal);

}  // namespace console
