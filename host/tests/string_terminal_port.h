// A terminal port backed by a string, for tests of direct mode's drawing: what was sent is
// collected, the cursor question gets the answer the test sets (or none), and both are counted.
#pragma once

#include <optional>
#include <string>

#include "host/terminal_port.h"

namespace testkit {

class StringTerminalPort final : public host::TerminalPort {
 public:
  void send(std::string_view bytes) override {
    sent_.append(bytes);
    ++sends_;
  }
  std::optional<host::TerminalPosition> ask_cursor(std::chrono::milliseconds) override {
    ++questions_;
    return std::exchange(answer_, std::nullopt);
  }
  void alternate_screen_shown(bool shown) override { alternate_ = shown; }

  // The next question's answer; a terminal answers each question once.
  void answer_cursor(host::TerminalPosition at) { answer_ = at; }
  // What was sent since the last call.
  std::string take() { return std::exchange(sent_, {}); }
  int sends() const { return sends_; }
  int questions() const { return questions_; }
  bool alternate() const { return alternate_; }

 private:
  std::string sent_;
  std::optional<host::TerminalPosition> answer_;
  int sends_ = 0;
  int questions_ = 0;
  bool alternate_ = false;
};

}  // namespace testkit
