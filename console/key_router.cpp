#include "console/key_router.h"

#include <algorithm>

#include "screen/keyboard.h"

namespace console {
namespace {

constexpr std::uint8_t kCtrlC = 0x03;
// What the PC's BIOS leaves in the emptied buffer for Ctrl-Break.
constexpr std::uint16_t kBreakKey = 0x0000;

}  // namespace

KeyRouter::KeyRouter(Outputs outputs, Clock::time_point now)
    : out_(std::move(outputs)), undecided_since_(now) {}

void KeyRouter::typed(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  switch (owner_) {
    case Owner::kSuite:
      decode(bytes, now);
      return;
    case Owner::kUndecided: {
      // With 100 bytes of room and 150 typed, 100 are kept, 50 are dropped, and the bell rings
      // once.
      const std::size_t room = kMaxHeldBytes - held_.size();
      held_.append(reinterpret_cast<const char*>(bytes.data()), std::min(room, bytes.size()));
      if (bytes.size() > room && out_.bell) out_.bell();
      return;
    }
    case Owner::kTerminal:
      to_terminal(bytes);
      return;
  }
}

void KeyRouter::suite_holds(Clock::time_point now) {
  const Owner before = owner_;
  owner_ = Owner::kSuite;
  if (before == Owner::kUndecided) release_held(now);
}

void KeyRouter::undecided(Clock::time_point now) {
  if (owner_ == Owner::kUndecided) return;
  if (owner_ == Owner::kSuite) {
    // A sequence cut off by the change is decided now, for the program that was typed at.
    decoder_.timeout();
    escape_deadline_.reset();
    take_decoded_keys();
  }
  owner_ = Owner::kUndecided;
  undecided_since_ = now;
}

std::optional<KeyRouter::Clock::time_point> KeyRouter::next_deadline() const {
  std::optional<Clock::time_point> deadline = escape_deadline_;
  if (owner_ == Owner::kUndecided) {
    const Clock::time_point decided = undecided_since_ + kUndecidedWait;
    if (!deadline || decided < *deadline) deadline = decided;
  }
  return deadline;
}

void KeyRouter::on_time(Clock::time_point now) {
  if (escape_deadline_ && now >= *escape_deadline_) {
    escape_deadline_.reset();
    decoder_.timeout();
    take_decoded_keys();
  }
  // When the wait runs out, held bytes go to the terminal in the order typed, and later bytes
  // follow them directly.
  if (owner_ == Owner::kUndecided && now >= undecided_since_ + kUndecidedWait) {
    owner_ = Owner::kTerminal;
    std::string held;
    held.swap(held_);
    to_terminal({reinterpret_cast<const std::uint8_t*>(held.data()), held.size()});
  }
}

std::optional<std::uint16_t> KeyRouter::pop() {
  std::optional<std::uint16_t> key = buffer_.pop();
  refill();
  return key;
}

bool KeyRouter::take_break() {
  const std::optional<std::uint16_t> key = buffer_.peek();
  // A break is Ctrl-Break's 0x0000, or any key whose low byte is Ctrl-C's 3.
  if (!key || (*key != kBreakKey && (*key & 0xFF) != kCtrlC)) return false;
  pop();
  return true;
}

void KeyRouter::to_terminal(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || !out_.to_terminal) return;
  if (std::find(bytes.begin(), bytes.end(), kCtrlBreakByte) == bytes.end()) {
    out_.to_terminal(bytes);
    return;
  }
  std::string translated(bytes.begin(), bytes.end());
  std::replace(translated.begin(), translated.end(), static_cast<char>(kCtrlBreakByte), static_cast<char>(kCtrlC));
  out_.to_terminal({reinterpret_cast<const std::uint8_t*>(translated.data()), translated.size()});
}

void KeyRouter::decode(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  while (!bytes.empty()) {
    const auto at = std::find(bytes.begin(), bytes.end(), kCtrlBreakByte);
    decoder_.feed(std::span(bytes.begin(), at));
    if (at == bytes.end()) break;
    decoder_.timeout();
    take_decoded_keys();
    ctrl_break();
    bytes = std::span(at + 1, bytes.end());
  }
  take_decoded_keys();
  // An unfinished sequence gets kEscapeWait from the last bytes typed to complete.
  if (decoder_.in_sequence()) {
    escape_deadline_ = now + kEscapeWait;
  } else {
    escape_deadline_.reset();
  }
}

void KeyRouter::take_decoded_keys() {
  bool added = false;
  while (std::optional<screen::KeyEvent> event = decoder_.next_event()) {
    add_key(event->is_break ? screen::kBiosCtrlC : screen::bios_key_code(event->code));
    added = true;
  }
  if (added && out_.keys_arrived) out_.keys_arrived();
}

void KeyRouter::driver_answered(std::string_view text) {
  for (const char ch : text) add_key(static_cast<std::uint8_t>(ch));
}

void KeyRouter::add_key(std::uint16_t key) {
  // A key goes straight into the buffer only when nothing is waiting, so keys keep the order they
  // were typed in.
  if (waiting_.empty() && buffer_.push(key)) return;
  if (waiting_.size() < kMaxWaitingKeys) {
    waiting_.push_back(key);
  } else if (out_.bell) {
    out_.bell();
  }
}

void KeyRouter::refill() {
  while (!waiting_.empty() && buffer_.push(waiting_.front())) waiting_.pop_front();
}

void KeyRouter::ctrl_break() {
  // Waiting keys are dropped too, so nothing typed before Ctrl-Break reaches the program after it.
  buffer_.clear();
  waiting_.clear();
  buffer_.push(kBreakKey);
  if (out_.keys_arrived) out_.keys_arrived();
}

void KeyRouter::release_held(Clock::time_point now) {
  std::string held;
  // held_ is swapped out first, so it is empty while its bytes are decoded.
  held.swap(held_);
  decode({reinterpret_cast<const std::uint8_t*>(held.data()), held.size()}, now);
}

}  // namespace console
