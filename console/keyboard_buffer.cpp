/*
 * Queues keys in a fixed ring: push writes at tail_ and advances it, and pop reads at head_
 * through peek and advances head_. Both indices wrap modulo the slot count.
 */
#include "console/keyboard_buffer.h"

namespace console {

bool KeyboardBuffer::push(std::uint16_t key) {
  if (full()) return false;
  slots_[tail_] = key;
  tail_ = (tail_ + 1) % kSlots;
  return true;
}

std::optional<std::uint16_t> KeyboardBuffer::peek() const {
  if (empty()) return std::nullopt;
  return slots_[head_];
}

std::optional<std::uint16_t> KeyboardBuffer::pop() {
  std::optional<std::uint16_t> key = peek();
  if (key) head_ = (head_ + 1) % kSlots;
  return key;
}

}  // namespace console
