// The console host's table of resident copies and the rules of their states and pop-ups.
#include "console/resident_copies.h"

#include <algorithm>

namespace console {

namespace {

// A Ctrl-C typed at a frozen program would reach it as a break once it goes on.
constexpr screen::ScanKey kCtrlC{46, screen::shift_bits::kCtrl};

}  // namespace

std::optional<ResidentCopies::Number> ResidentCopies::installation_check(
    const Identification& id) const {
  // Matches copies in any state, including ones being unloaded.
  if (const Copy* found = copy(id)) return found->number;
  return std::nullopt;
}

bool ResidentCopies::hot_key_taken(std::uint8_t scan_code) const {
  return std::any_of(copies_.begin(), copies_.end(),
                     [&](const Copy& c) { return c.hot_key.scan_code == scan_code; });
}

ResidentCopies::InstallAnswer ResidentCopies::install(Owner owner, const Identification& id,
                                                      screen::ScanKey hot_key,
                                                      std::uint16_t flags) {
  if (copy(id)) return InstallAnswer::kAlreadyResident;
  // Hot keys clash by scan code alone, so no two copies share a scan code, whatever their shifts.
  if (hot_key_taken(hot_key.scan_code)) return InstallAnswer::kHotKeyTaken;
  // The checks run in order: an already resident id is reported before a taken hot key, and both
  // before a full table.
  if (copies_.size() >= kMaxCopies) return InstallAnswer::kFull;
  // Numbers in use are skipped, so a number never reaches two copies.
  auto in_use = [this](Number n) {
    return std::any_of(copies_.begin(), copies_.end(),
                       [n](const Copy& c) { return c.number == n; });
  };
  while (in_use(next_number_)) ++next_number_;
  // Only the compared shift bits are kept, because key_pressed masks incoming keys the same way
  // and the two must match.
  hot_key.shift_state &= screen::shift_bits::kCompared;
  Copy installed;
  installed.owner = owner;
  installed.id = id;
  installed.number = next_number_++;
  installed.hot_key = hot_key;
  installed.flags = flags;
  copies_.push_back(installed);
  return InstallAnswer::kInstalled;
}

ResidentCopies::Copy* ResidentCopies::live_copy(Number number) {
  for (Copy& c : copies_) {
    // A copy being unloaded accepts no further state changes.
    if (c.number == number && c.state != State::kUnloading) return &c;
  }
  return nullptr;
}

void ResidentCopies::becomes_due(Copy& copy, Clock::time_point now) {
  // due_since is set only once. A repeated request keeps the earlier time, so both pop-up order
  // and the kStartBound deadline count from the first request.
  if (copy.pop_up_pending && copy.state == State::kEnabled && !copy.due_since) {
    copy.due_since = now;
  }
}

void ResidentCopies::enable(Number number, Clock::time_point now) {
  if (Copy* c = live_copy(number)) {
    c->state = State::kEnabled;
    becomes_due(*c, now);
  }
}

void ResidentCopies::disable(Number number) {
  if (Copy* c = live_copy(number)) {
    c->state = State::kDisabled;
    // A disabled copy keeps its pending request but is no longer due. Enabling it again makes it
    // due from that moment.
    c->due_since.reset();
  }
}

void ResidentCopies::release(Number number) {
  if (Copy* c = live_copy(number)) {
    c->state = State::kUnloading;
    c->pop_up_pending = false;
    c->due_since.reset();
  }
}

void ResidentCopies::request_pop_up(Number number, Clock::time_point now) {
  if (Copy* c = live_copy(number)) {
    c->pop_up_pending = true;
    becomes_due(*c, now);
  }
}

ResidentCopies::KeyAnswer ResidentCopies::key_pressed(screen::ScanKey key, Clock::time_point now) {
  key.shift_state &= screen::shift_bits::kCompared;
  for (Copy& c : copies_) {
    if (c.hot_key != key || c.state != State::kEnabled) continue;
    // One pop-up at a time: during one the key is no hot key.
    if (running_) return key == kCtrlC ? KeyAnswer::kDropped : KeyAnswer::kPassed;
    c.pop_up_pending = true;
    becomes_due(c, now);
    return KeyAnswer::kTaken;
  }
  // A key that matches only disabled or unloading copies, or none at all, goes to the program.
  return KeyAnswer::kPassed;
}

std::vector<screen::ScanKey> ResidentCopies::hot_keys() const {
  std::vector<screen::ScanKey> keys;
  for (const Copy& c : copies_) {
    if (c.state == State::kEnabled) keys.push_back(c.hot_key);
  }
  return keys;
}

bool ResidentCopies::pop_up_due() const {
  return std::any_of(copies_.begin(), copies_.end(),
                     [](const Copy& c) { return c.due_since.has_value(); });
}

std::optional<ResidentCopies::PopUp> ResidentCopies::start_pop_up(
    Clock::time_point now, const std::function<bool(Owner)>& ready) {
  if (running_) return std::nullopt;
  Copy* first = nullptr;
  for (Copy& c : copies_) {
    // An empty ready function counts every owner as ready; a copy whose owner is not ready stays
    // due.
    if (!c.due_since || (ready && !ready(c.owner))) continue;
    // The request due longest starts first. On equal times the copy earlier in the table wins.
    if (first == nullptr || *c.due_since < *first->due_since) first = &c;
  }
  if (first == nullptr) return std::nullopt;
  first->pop_up_pending = false;
  first->due_since.reset();
  running_ = PopUp{first->owner, first->number};
  running_since_ = now;
  return running_;
}

void ResidentCopies::pop_up_ended(Owner owner) {
  if (running_ && running_->owner == owner) running_.reset();
}

int ResidentCopies::drop_overdue(Clock::time_point now) {
  int dropped = 0;
  for (Copy& c : copies_) {
    // A request not started within kStartBound of becoming due is dropped. A pop-up running past
    // kRunBound stops counting as running, so others may start.
    if (c.due_since && now >= *c.due_since + kStartBound) {
      c.pop_up_pending = false;
      c.due_since.reset();
      ++dropped;
    }
  }
  if (running_ && now >= running_since_ + kRunBound) {
    running_.reset();
    ++dropped;
  }
  return dropped;
}

std::optional<ResidentCopies::Clock::time_point> ResidentCopies::next_deadline() const {
  std::optional<Clock::time_point> next;
  auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  for (const Copy& c : copies_) {
    if (c.due_since) consider(*c.due_since + kStartBound);
  }
  if (running_) consider(running_since_ + kRunBound);
  return next;
}

std::vector<ResidentCopies::Owner> ResidentCopies::dos_idle() {
  std::vector<Owner> leaving;
  // A copy whose pop-up runs leaves at the next idle moment after it.
  std::erase_if(copies_, [&](const Copy& c) {
    // An unloading copy whose pop-up still runs stays until a later idle call.
    if (c.state != State::kUnloading || (running_ && running_->owner == c.owner)) return false;
    leaving.push_back(c.owner);
    return true;
  });
  return leaving;
}

void ResidentCopies::owner_gone(Owner owner) {
  // Every copy of this owner goes, whatever its state, and a running pop-up of its own ends with
  // it.
  std::erase_if(copies_, [owner](const Copy& c) { return c.owner == owner; });
  if (running_ && running_->owner == owner) running_.reset();
}

const ResidentCopies::Copy* ResidentCopies::copy(const Identification& id) const {
  for (const Copy& c : copies_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace console
