// The PC's keyboard buffer: a ring of 16 words that holds 15 keys (a full ring could not be
// told from an empty one), each key as the BIOS keeps it, its character in the low byte and
// its scan code in the high one. The console host keeps one for all the programs it runs, so
// a key that one program only looked at is there for the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace console {

class KeyboardBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False when the buffer is full: the key did not go in.
  bool push(std::uint16_t key);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> pop();
  void clear() { head_ = tail_; }

  std::size_t size() const { return (tail_ + kSlots - head_) % kSlots; }
  bool empty() const { return head_ == tail_; }
  bool full() const { return size() == kCapacity; }

 private:
  static constexpr std::size_t kSlots = kCapacity + 1;
  std::array<std::uint16_t, kSlots> slots_{};
  std::size_t head_ = 0;  // the next key to take
  std::size_t tail_ = 0;  // where the next key goes
};

}  // namespace console
