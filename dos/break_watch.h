// When a program's work looks for a typed break (Ctrl-C, Ctrl-Break). DOS looks at every
// console input and output call, and at every other call too while BREAK is on. A look here
// asks the keyboard (a poll of the terminal, or a round trip to the console host), far dearer
// than a DOS call's work, so the looks of a busy program are spaced out by the machine's steady
// clock: at most one per kSpacing, a break seen within that much of the first call after it.
#pragma once

#include <chrono>

#include "dos/clock.h"
#include "dos/programs.h"

namespace dos {

class BreakWatch {
 public:
  static constexpr std::chrono::milliseconds kSpacing{20};

  BreakWatch(Clock& clock, const Programs& programs)
      : clock_(clock), programs_(programs), last_look_(clock.steady()) {}

  // At a console input or output call: whether a look is due now.
  bool due_at_console() { return spacing_passed(); }
  // At any other call: the same, and only while BREAK is on (asked no more often either).
  bool due_at_call() { return spacing_passed() && programs_.break_checking(); }

 private:
  bool spacing_passed() {
    const std::chrono::milliseconds now = clock_.steady();
    // A clock that went back (a test's fake one, set anew) counts as time passed.
    if (now - last_look_ < kSpacing && now >= last_look_) return false;
    last_look_ = now;
    return true;
  }

  Clock& clock_;
  const Programs& programs_;
  std::chrono::milliseconds last_look_;
};

}  // namespace dos
