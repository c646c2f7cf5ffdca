// Where the keys the user types go. The console host runs programs of two kinds: programs of
// the suite, which read keys from the PC's keyboard buffer through the host, and host
// programs, which read the pseudo-terminal as from any terminal. The rule:
//
// - While the newest program of the suite connected (resident copies aside) holds the
//   keyboard, every key is decoded into the PC's keyboard buffer, whether that program is
//   reading or not: typing ahead works, and a key a program only looked at stays for the next.
// - While no program of the suite is connected, or the newest one has started a child process
//   (it says so before the child starts), the typed bytes go to the pseudo-terminal as typed.
// - Between the two, when who reads next is not known yet (the host or a program of the suite
//   has just started a child, or a program of the suite has ended and its parent has not yet
//   taken the keyboard back), typed bytes are held for up to kUndecidedWait. A program of the
//   suite that connects, or takes the keyboard back, in that time gets them in its buffer; when
//   the time runs out they go to the pseudo-terminal. So no key is ever lost or given twice.
// - The buffer holds the PC's 15 keys; keys typed past that wait in the host in the order typed
//   and move into the buffer as it empties (a PC would beep and drop them).
// - Ctrl-C is a key like any other: in the buffer it is the break a program of the suite sees;
//   through the pseudo-terminal it is the terminal's interrupt character. Ctrl-\ is Ctrl-Break:
//   for a program of the suite it empties the buffer and leaves the break in it alone, as the
//   PC's BIOS does; a host program gets Ctrl-C's byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/keyboard_buffer.h"
#include "screen/key_decoder.h"

namespace console {

class KeyRouter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kUndecidedWait{500};
  // After a lone ESC, or a sequence cut short, the decoder waits this long for the rest.
  static constexpr std::chrono::milliseconds kEscapeWait{50};
  // Keys and held bytes past these bounds are dropped, with the bell.
  static constexpr std::size_t kMaxWaitingKeys = 4096;
  static constexpr std::size_t kMaxHeldBytes = 64 * 1024;
  static constexpr std::uint8_t kCtrlBreakByte = 0x1C;  // Ctrl-backslash

  enum class Owner : std::uint8_t { kSuite, kUndecided, kTerminal };

  struct Outputs {
    // Bytes for the pseudo-terminal.
    std::function<void(std::span<const std::uint8_t>)> to_terminal;
    // Keys entered the buffer: waiting key requests can be answered.
    std::function<void()> keys_arrived;
    // A key was dropped.
    std::function<void()> bell;
  };

  // Starts undecided: the host has just started its command.
  KeyRouter(Outputs outputs, Clock::time_point now);

  // Bytes the user typed (at the terminal, or from a headless script).
  void typed(std::span<const std::uint8_t> bytes, Clock::time_point now);

  // A program of the suite holds the keyboard; or who reads next is being decided.
  void suite_holds(Clock::time_point now);
  void undecided(Clock::time_point now);
  Owner owner() const { return owner_; }

  std::optional<Clock::time_point> next_deadline() const;
  void on_time(Clock::time_point now);

  // The PC's keyboard buffer as the BIOS requests reach it.
  std::optional<std::uint16_t> peek() const { return buffer_.peek(); }
  std::optional<std::uint16_t> pop();
  // The console driver's answer to a program of the suite (a cursor position report): its
  // characters enter the buffer as keys of no scan code, after the keys typed before it, as
  // DOS's driver puts them there. Whoever serves the program reads them next; no keys_arrived.
  void driver_answered(std::string_view text);
  // Takes the next key when it is a break (Ctrl-C, or what Ctrl-Break left).
  bool take_break();
  std::size_t keys_held() const { return buffer_.size() + waiting_.size(); }

 private:
  void to_terminal(std::span<const std::uint8_t> bytes);
  void decode(std::span<const std::uint8_t> bytes, Clock::time_point now);
  void take_decoded_keys();
  void add_key(std::uint16_t key);
  void refill();
  void ctrl_break();
  void release_held(Clock::time_point now);

  Outputs out_;
  Owner owner_ = Owner::kUndecided;
  Clock::time_point undecided_since_;
  std::optional<Clock::time_point> escape_deadline_;
  screen::KeyDecoder decoder_;
  KeyboardBuffer buffer_;
  std::deque<std::uint16_t> waiting_;
  std::string held_;
};

}  // namespace console
