// KeyDecoder turns the bytes a terminal sends for key presses into the key codes a DOS program
// reads: xterm and VT escape sequences become PC scan codes, UTF-8 becomes code page 437, Ctrl-C
// becomes a break. It does no I/O and keeps no clock: the caller says when the wait after an
// unfinished sequence has run out, so the same bytes always give the same keys.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "screen/keyboard.h"

namespace screen {

struct KeyEvent {
  KeyCode code = 0;  // not used by a break
  bool is_break = false;

  static KeyEvent key(KeyCode code) { return {code, false}; }
  static KeyEvent break_key() { return {0, true}; }
  bool operator==(const KeyEvent&) const = default;
};

class KeyDecoder {
 public:
  void feed(std::uint8_t byte);
  void feed(std::span<const std::uint8_t> bytes) {
    for (auto b : bytes) feed(b);
  }
  // Nothing followed within the wait: an ESC on its own is the Esc key, a partial UTF-8
  // character gives its bytes as they are, and any other unfinished sequence is dropped.
  void timeout();

  // True while bytes are held back waiting for the rest of a sequence (a timeout resolves it).
  bool in_sequence() const { return state_ != State::kGround; }

  bool has_event() const { return !events_.empty(); }
  std::optional<KeyEvent> next_event();
  // Takes the next event when it is a break.
  bool take_break_event();

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void linux_function(std::uint8_t byte);
  void utf8(std::uint8_t byte);

  void start_parameters();
  // Takes a parameter or intermediate byte of a CSI or SS3 sequence; false for any other byte.
  bool parameter_byte(std::uint8_t byte);
  void finish_csi(std::uint8_t final_byte);
  void finish_utf8();
  void release_utf8_bytes();
  // A byte that cannot belong to the sequence in progress: drop the sequence, start afresh.
  void abandon_and_refeed(std::uint8_t byte);
  void emit(KeyCode code);

  State state_ = State::kGround;
  bool after_cr_ = false;

  std::array<int, 2> params_{};
  int param_count_ = 0;
  bool foreign_ = false;  // a private marker or intermediate byte: not a key we know

  std::array<std::uint8_t, 4> utf8_{};
  int utf8_have_ = 0;
  int utf8_need_ = 0;

  std::deque<KeyEvent> events_;
};

}  // namespace screen
