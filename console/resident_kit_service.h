// The resident kit of the console host on its BIOS link: it answers the kit's calls of the
// programs inside (ResidentCopies keeps the rules), watches the user's keys for the hot keys of
// the enabled copies, and makes the safe moment of a pop-up: it takes in all output waiting in
// the pseudo-terminal, freezes the foreground program's process group, orders the copy to run
// its pop-up in the folder the foreground program works in, and lets the program go on when the
// copy says it is done; meanwhile no other program's request is served, so a request the
// stopped program sent just before it stopped is drawn after the copy has put the screen back.
// A resident copy waits for its orders with a request the kit holds until there is one: a
// pop-up, or leave (after a release, once DOS is idle).
//
// A pop-up that cannot start within its bound (the copy does not come for its order), or that
// runs past its bound, is dropped: the foreground program goes on and the host gives the
// dropped signal, which is not the capture's bell. A copy that reads its order only after that
// (it was stopped) asks before it starts, and is told the pop-up is gone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "bios_link/frame.h"
#include "console/bios_server.h"
#include "console/foreground.h"
#include "console/resident_copies.h"
#include "screen/hot_key_forms.h"

namespace console {

class ResidentKitService final : public KitRequests {
 public:
  using Clock = std::chrono::steady_clock;

  struct Host {
    // Takes in all output waiting for the host: in the pseudo-terminal, and the requests the
    // programs of the suite sent on the link before the moment, their pop-up's hold aside.
    std::function<void()> take_waiting_output;
    // The process group in the foreground of the program's terminal.
    std::function<std::optional<pid_t>()> foreground_group;
    // Answers a resident copy's held request for its order.
    std::function<void(SessionId, const bios_link::Bytes&)> answer_held;
    // The session went resident: it stays connected and never holds the keyboard.
    std::function<void(SessionId)> went_resident;
    // Typed bytes that are no hot key taken, on their way to the keyboard.
    std::function<void(std::span<const std::uint8_t>)> keys_on;
    // A pop-up was dropped.
    std::function<void()> dropped;
  };

  explicit ResidentKitService(Host host);

  // KitRequests
  void answer(SessionId session, const bios_link::KitRequest& request, bios_link::Status& status,
              bios_link::Bytes& payload) override;
  bool holds(SessionId session, const bios_link::KitRequest& request) override;
  void session_closed(SessionId session) override;
  std::optional<SessionId> served_alone() const override;

  // The one path of the user's keys, before the keyboard.
  void user_keys(std::span<const std::uint8_t> bytes, Clock::time_point now);

  std::optional<Clock::time_point> next_deadline() const;
  void on_time(Clock::time_point now);

  const ResidentCopies& copies() const { return copies_; }

 private:
  bool take_hot_key(screen::ScanKey key);
  void hot_keys_changed();
  void safe_moment(Clock::time_point now);
  void let_foreground_go();

  Host host_;
  ResidentCopies copies_;
  screen::HotKeyWatch watch_;
  Clock::time_point now_{};
  std::set<SessionId> awaiting_;  // copies whose request for an order is held
  std::set<SessionId> leaving_;   // released copies told to leave at their next request
  bool moment_wanted_ = false;
  std::unique_ptr<FrozenGroup> frozen_;
};

}  // namespace console
