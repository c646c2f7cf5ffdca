// TerminalPort: the two things direct mode's drawing needs from the user's terminal: taking a
// batch of bytes, and telling where its cursor is. Terminal is the real one; the drawing's
// tests use a string-backed one, so they need no pseudo-terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace host {

// A position as the terminal reports it, counted from 0.
struct TerminalPosition {
  int row = 0;
  int col = 0;
  bool operator==(const TerminalPosition&) const = default;
};

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  // Hands the bytes to the terminal now (the caller batches them).
  virtual void send(std::string_view bytes) = 0;
  // Asks the terminal where its cursor is and waits up to `wait` for the answer; nothing when
  // it does not answer (no terminal, or one that does not report).
  virtual std::optional<TerminalPosition> ask_cursor(std::chrono::milliseconds wait) = 0;
  // Whether the drawing now shows the terminal's alternate screen: a terminal that a signal
  // can take away from the process has to leave it then, or the user keeps a screen they
  // cannot get rid of. Nothing to do for a port that no process end reaches.
  virtual void alternate_screen_shown(bool shown) { (void)shown; }
};

}  // namespace host
