// DOS's buffer for a path: 64 bytes with the terminator. Nothing longer is ever taken, so
// nothing is ever cut or written past its end. The work path of a search and NUVEX's target
// names are built in one.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace common {

class PathBuffer {
 public:
  static constexpr std::size_t kBytes = 64;
  static constexpr std::size_t kCapacity = kBytes - 1;

  // Each refuses (and changes nothing) when the result would not fit.
  bool assign(std::string_view bytes);
  [[nodiscard]] bool append(std::string_view bytes);
  [[nodiscard]] bool push_back(char c) { return append({&c, 1}); }
  // Keeps the first `size` bytes (all of them when there are fewer).
  void truncate(std::size_t size);

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }

 private:
  std::array<char, kBytes> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace common
