// Signals that end the process (SIGTERM, SIGHUP, SIGINT), held back while a .COM program
// computes. A runaway that makes no call meets no place where the process could be ended
// tidily, and ending it from the signal handler would lose what it drew and leave the
// terminal where the handler can put it back, not where a normal end leaves it. So while the
// interpreter runs, the handler only notes the signal; the run loop looks at the note between
// slices of steps (milliseconds apart) and ends the program, and its host ends the process as
// a normal end does before it raises the signal again. While the program is inside a DOS or
// BIOS service, which may wait for a key or on a terminal nobody reads, nothing is held: the
// handler acts at once.
#pragma once

#include <atomic>

namespace com {

class HeldSignals {
 public:
  // From a signal handler: notes the signal and answers true while a program computes; false
  // (nothing noted) otherwise. Async-signal-safe.
  bool hold(int signal_number) noexcept {
    if (!computing_.load()) return false;
    held_.store(signal_number);
    return true;
  }
  // The signal noted, 0 for none.
  int held() const noexcept { return held_.load(); }
  // Set around the interpreter's slices, cleared around every service.
  void set_computing(bool computing) noexcept { computing_.store(computing); }

 private:
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> computing_{false};
  std::atomic<int> held_{0};
};

}  // namespace com
