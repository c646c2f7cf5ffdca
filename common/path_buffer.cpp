/*
 * Defines the bounded path buffer's assign, append and truncate; each keeps a NUL right after the
 * last byte, and assign and append refuse, unchanged, anything past kCapacity.
 */
#include "common/path_buffer.h"

#include <algorithm>

namespace common {

bool PathBuffer::assign(std::string_view bytes) {
  if (bytes.size() > kCapacity) return false;
  size_ = 0;
  return append(bytes);
}

bool PathBuffer::append(std::string_view bytes) {
  // Compared as a subtraction from the capacity, so a huge size cannot overflow the sum.
  if (bytes.size() > kCapacity - size_) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
  bytes_[size_] = '\0';
  return true;
}

void PathBuffer::truncate(std::size_t size) {
  size_ = std::min(size, size_);
  bytes_[size_] = '\0';
}

}  // namespace common
