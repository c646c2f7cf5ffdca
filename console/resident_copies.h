// The resident kit of the console host, as rules without any I/O: the table of resident copies
// (each a connected program of the suite that went resident), their identification numbers and
// states, their hot keys, and the pop-ups: pending after a hot key or a pop-up request, started
// one at a time at a safe moment, ended by the copy, and dropped when they overrun their bound.
// The host carries out what it answers: it freezes the foreground program around a pop-up, tells
// the copy to capture, and tells an unloading copy to leave when DOS is idle.
//
// States: an installed copy is enabled; DISABLE and ENABLE switch it; a release makes it
// unloading at once (its hot key passes on and the control calls no longer reach it, though the
// installation check still finds it) and it leaves at the next moment DOS is idle. A pop-up
// request to a disabled copy waits for its next ENABLE; several hot keys or requests before a
// pop-up starts give one pop-up.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "screen/scan_key.h"

namespace console {

class ResidentCopies {
 public:
  using Clock = std::chrono::steady_clock;
  using Identification = std::array<char, 8>;
  using Number = std::uint16_t;
  using Owner = std::uint32_t;  // the connection of the copy's process

  // A pop-up not started within this of becoming due is dropped: the foreground program could
  // not be stopped, or the copy does not answer.
  static constexpr std::chrono::milliseconds kStartBound{1000};
  // A pop-up still running after this is given up: the foreground program goes on.
  static constexpr std::chrono::milliseconds kRunBound{3000};
  // More copies than this are not taken: each is a process of its own.
  static constexpr std::size_t kMaxCopies = 16;

  enum class State : std::uint8_t { kEnabled, kDisabled, kUnloading };

  struct Copy {
    Owner owner = 0;
    Identification id{};
    Number number = 0;
    screen::ScanKey hot_key;
    std::uint16_t flags = 0;
    State state = State::kEnabled;
    bool pop_up_pending = false;
    std::optional<Clock::time_point> due_since;  // pending and enabled since
  };

  enum class InstallAnswer : std::uint8_t {
    kInstalled,
    kAlreadyResident,  // a copy of this identification is resident (unloading ones too)
    kHotKeyTaken,      // a resident copy holds the scan code, whatever its shift state
    kFull,             // kMaxCopies are resident
  };

  enum class KeyAnswer : std::uint8_t {
    kTaken,    // an enabled copy's hot key: its pop-up is pending, the key is kept
    kPassed,   // an ordinary key for the foreground program
    kDropped,  // a hot key during a pop-up that would break the frozen program (Ctrl-C)
  };

  struct PopUp {
    Owner owner;
    Number number;
  };

  // Function 00h: the number of the copy resident under `id`.
  std::optional<Number> installation_check(const Identification& id) const;
  // Function 02h.
  bool hot_key_taken(std::uint8_t scan_code) const;
  InstallAnswer install(Owner owner, const Identification& id, screen::ScanKey hot_key,
                        std::uint16_t flags);

  // Functions 10h, 11h, 12h and 22h: each acts only on the live copy of that number.
  void enable(Number number, Clock::time_point now);
  void disable(Number number);
  void release(Number number);
  void request_pop_up(Number number, Clock::time_point now);

  // The user pressed a key that is some copy's hot key, exactly (the shift state compared on
  // its four low bits).
  KeyAnswer key_pressed(screen::ScanKey key, Clock::time_point now);
  // The hot keys that can be taken now: those of the enabled copies.
  std::vector<screen::ScanKey> hot_keys() const;

  // A safe moment: the pop-up to run now, if one is due, none runs and its copy is `ready` (it
  // waits for its order); it is running from here.
  std::optional<PopUp> start_pop_up(Clock::time_point now,
                                    const std::function<bool(Owner)>& ready = {});
  // The copy says its pop-up is done.
  void pop_up_ended(Owner owner);
  std::optional<PopUp> running() const { return running_; }
  bool pop_up_due() const;

  // Pop-ups past their bound are dropped (a running one ends); answers how many.
  int drop_overdue(Clock::time_point now);
  std::optional<Clock::time_point> next_deadline() const;

  // DOS is idle: the unloading copies leave; answers their owners, to be told.
  std::vector<Owner> dos_idle();
  // The copy's connection is gone (its process ended or was killed): it is forgotten, and its
  // hot key goes back to the foreground program.
  void owner_gone(Owner owner);

  const Copy* copy(const Identification& id) const;
  std::size_t size() const { return copies_.size(); }

 private:
  Copy* live_copy(Number number);
  void becomes_due(Copy& copy, Clock::time_point now);

  std::vector<Copy> copies_;  // in the order installed
  Number next_number_ = 0x5301;
  std::optional<PopUp> running_;
  Clock::time_point running_since_{};
};

}  // namespace console
