// The resident-program kit of the in-process machine. Resident copies are entries in a table;
// a test plays the user and DOS: it presses keys (an enabled copy's hot key is taken and its
// pop-up becomes pending), offers safe moments (pending pop-ups run there, in the test's own
// process and current folder), and says when DOS is idle (pending releases complete). A second
// kit program that only holds a hot key stands in for other resident programs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dos/resident_kit.h"

namespace testkit {

class InProcessKit final : public dos::ResidentKit {
 public:
  enum class CopyState : std::uint8_t { kEnabled, kDisabled, kUnloading };

  struct Copy {
    dos::ResidentIdentification id;
    dos::ResidentNumber number;
    dos::HotKey hot_key;
    std::uint16_t flags;
    dos::PopUpRoutine pop_up;  // empty for a program that only holds its hot key
    CopyState state = CopyState::kEnabled;
    bool pop_up_pending = false;
    int pop_ups = 0;  // how often its pop-up routine ran
  };

  // dos::ResidentKit
  std::optional<dos::ResidentNumber> installation_check(dos::ResidentIdentification id) override;
  bool hot_key_taken(std::uint8_t scan_code) override;
  dos::InstallAnswer install(dos::ResidentIdentification id, dos::HotKey hot_key,
                             std::uint16_t flags, dos::PopUpRoutine pop_up) override;
  void enable(dos::ResidentNumber number) override;
  void disable(dos::ResidentNumber number) override;
  void release(dos::ResidentNumber number) override;
  void request_pop_up(dos::ResidentNumber number) override;

  // The user presses a key with these shift bits held: answers whether an enabled copy took it
  // as its hot key (its pop-up is then pending) or it reaches the foreground program.
  bool press_key(dos::HotKey key);
  // A moment at which DOS may be used: every enabled copy with a pending pop-up runs it once.
  void safe_moment();
  // press_key, and the foreground program frozen until the pop-up has run.
  bool press_hot_key(dos::HotKey key);
  // DOS waits for the next command: pending releases complete, and it is a safe moment.
  void dos_idle();

  // Another resident program of the kit holding `hot_key`, with no pop-up routine.
  dos::ResidentNumber hold_hot_key(dos::ResidentIdentification id, dos::HotKey hot_key);

  // The resident copy of that identification, or null when none is resident.
  const Copy* copy(dos::ResidentIdentification id) const;

 private:
  Copy* live_copy(dos::ResidentNumber number);

  std::vector<Copy> copies_;
  dos::ResidentNumber next_number_ = 0x5301;
};

}  // namespace testkit
