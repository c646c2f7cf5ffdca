/*
 * Runs the host's poll rounds. Watch and unwatch keep a list of FdWatch pointers. Each round,
 * run_once builds a pollfd array and a parallel array of the watches, skipping those that want no
 * events or have no descriptor. It then calls ready() on each watch whose descriptor reported
 * events; unwatch nulls a watch's slot so that watch is not called.
 */
#include "console/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace console {

void EventLoop::watch(FdWatch& watch) {
  // Watching twice keeps one entry, so a watch is called at most once a round.
  if (std::find(watches_.begin(), watches_.end(), &watch) == watches_.end()) {
    watches_.push_back(&watch);
  }
}

void EventLoop::unwatch(FdWatch& watch) {
  std::erase(watches_, &watch);
  // A round in progress must not call a watch that has just gone away.
  std::replace(polled_watches_.begin(), polled_watches_.end(), &watch,
               static_cast<FdWatch*>(nullptr));
}

void EventLoop::run_once(std::optional<std::chrono::milliseconds> timeout) {
  polled_.clear();
  polled_watches_.clear();
  for (FdWatch* w : watches_) {
    const short events = w->events();
    if (events == 0 || w->fd() < 0) continue;
    polled_.push_back({w->fd(), events, 0});
    polled_watches_.push_back(w);
  }
  // A negative timeout becomes 0, which returns at once; a huge one stops at 2^30 ms; no timeout
  // is -1, an unbounded wait.
  const int wait_ms =
      timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0,
                                                                             1 << 30))
              : -1;
  const int n = poll(polled_.data(), polled_.size(), wait_ms);
  if (n < 0) {
    if (errno == EINTR) return;
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  // A poll that timed out (n == 0) calls nothing.
  for (std::size_t i = 0; i < polled_.size() && n > 0; ++i) {
    if (polled_[i].revents == 0 || polled_watches_[i] == nullptr) continue;
    polled_watches_[i]->ready(polled_[i].revents);
  }
  polled_watches_.clear();
}

}  // namespace console
