// The in-process kit: a table of resident copies, changed by the control calls and by the
// test's keys, safe moments and idle DOS.
#include "testkit/in_process_kit.h"

#include <algorithm>

namespace testkit {

std::optional<dos::ResidentNumber> InProcessKit::installation_check(
    dos::ResidentIdentification id) {
  // A copy whose release is pending is still resident; the control calls no longer reach it.
  if (const Copy* found = copy(id)) return found->number;
  return std::nullopt;
}

bool InProcessKit::hot_key_taken(std::uint8_t scan_code) {
  return std::any_of(copies_.begin(), copies_.end(),
                     [&](const Copy& c) { return c.hot_key.scan_code == scan_code; });
}

dos::InstallAnswer InProcessKit::install(dos::ResidentIdentification id, dos::HotKey hot_key,
                                         std::uint16_t flags, dos::PopUpRoutine pop_up) {
  if (copy(id)) return dos::InstallAnswer::kAlreadyResident;
  if (hot_key_taken(hot_key.scan_code)) return dos::InstallAnswer::kHotKeyTaken;
  copies_.push_back(Copy{id, next_number_++, hot_key, flags, std::move(pop_up)});
  return dos::InstallAnswer::kInstalled;
}

InProcessKit::Copy* InProcessKit::live_copy(dos::ResidentNumber number) {
  for (Copy& c : copies_) {
    if (c.number == number && c.state != CopyState::kUnloading) return &c;
  }
  return nullptr;
}

void InProcessKit::enable(dos::ResidentNumber number) {
  if (Copy* c = live_copy(number)) c->state = CopyState::kEnabled;
}

void InProcessKit::disable(dos::ResidentNumber number) {
  if (Copy* c = live_copy(number)) c->state = CopyState::kDisabled;
}

void InProcessKit::release(dos::ResidentNumber number) {
  if (Copy* c = live_copy(number)) {
    c->state = CopyState::kUnloading;
    c->pop_up_pending = false;
  }
}

void InProcessKit::request_pop_up(dos::ResidentNumber number) {
  // A request to a disabled copy waits for its next ENABLE.
  if (Copy* c = live_copy(number)) c->pop_up_pending = true;
}

bool InProcessKit::press_key(dos::HotKey key) {
  for (Copy& c : copies_) {
    const bool matches =
        c.hot_key.scan_code == key.scan_code &&
        c.hot_key.shift_state == (key.shift_state & dos::shift::kCompared);
    if (matches && c.state == CopyState::kEnabled) {
      c.pop_up_pending = true;
      return true;
    }
  }
  return false;
}

void InProcessKit::safe_moment() {
  // By index, and each routine run from a copy: a routine that calls the kit cannot pull the
  // table from under itself.
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    if (copies_[i].state != CopyState::kEnabled || !copies_[i].pop_up_pending) continue;
    copies_[i].pop_up_pending = false;
    ++copies_[i].pop_ups;
    if (copies_[i].pop_up) {
      const dos::PopUpRoutine routine = copies_[i].pop_up;
      routine();
    }
  }
}

bool InProcessKit::press_hot_key(dos::HotKey key) {
  const bool taken = press_key(key);
  safe_moment();
  return taken;
}

void InProcessKit::dos_idle() {
  std::erase_if(copies_, [](const Copy& c) { return c.state == CopyState::kUnloading; });
  safe_moment();
}

dos::ResidentNumber InProcessKit::hold_hot_key(dos::ResidentIdentification id,
                                               dos::HotKey hot_key) {
  copies_.push_back(Copy{id, next_number_, hot_key, dos::kPopUpOnHotKeyOnly, {}});
  return next_number_++;
}

const InProcessKit::Copy* InProcessKit::copy(dos::ResidentIdentification id) const {
  for (const Copy& c : copies_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace testkit
