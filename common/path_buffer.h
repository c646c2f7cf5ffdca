// A bounded buffer for a path: nothing longer than it holds is ever taken, so nothing is ever
// cut or written past its end. DOS's own is 64 bytes with the terminator (the work path of a
// search); NUVEX's target names take a longer one, room for a pattern and a host file name.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace common {

template <std::size_t Bytes>
class BoundedPath {
 public:
  static constexpr std::size_t kBytes = Bytes;
  static constexpr std::size_t kCapacity = kBytes - 1;

  // Each refuses (and changes nothing) when the result would not fit.
  bool assign(std::string_view bytes) {
    if (bytes.size() > kCapacity) return false;
    size_ = 0;
    return append(bytes);
  }
  [[nodiscard]] bool append(std::string_view bytes) {
    if (bytes.size() > kCapacity - size_) return false;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += bytes.size();
    bytes_[size_] = '\0';
    return true;
  }
  [[nodiscard]] bool push_back(char c) { return append({&c, 1}); }
  // Keeps the first `size` bytes (all of them when there are fewer).
  void truncate(std::size_t size) {
    size_ = std::min(size, size_);
    bytes_[size_] = '\0';
  }

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }

 private:
  std::array<char, kBytes> bytes_{};
  std::size_t size_ = 0;
};

// DOS's buffer for a path: 64 bytes with the terminator.
using PathBuffer = BoundedPath<64>;

}  // namespace common
