// Texts: the programs keep every value as a short code page 437 byte string that ends at its
// first NUL. A Text variable holds up to 127 bytes; every operation keeps within that, cutting
// what would not fit, so no text can ever be written past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/dos_name.h"

namespace common {

class Text {
 public:
  static constexpr std::size_t kCapacity = 127;

  Text() = default;
  // The bytes before the first NUL, cut to the capacity.
  Text(std::string_view bytes) { assign(bytes); }  // NOLINT: texts are written as literals
  Text(const char* bytes) : Text(std::string_view(bytes)) {}  // NOLINT

  void assign(std::string_view bytes);
  void append(std::string_view bytes);
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void clear() { size_ = 0; }

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: a text reads as bytes
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == kCapacity; }
  char& operator[](std::size_t i) { return bytes_.at(i); }
  char operator[](std::size_t i) const { return bytes_.at(i); }

  bool operator==(const Text& other) const { return view() == other.view(); }

 private:
  std::array<char, kCapacity> bytes_{};
  std::size_t size_ = 0;
};

// The bytes of a text as a program holds it: those before its first NUL.
inline std::string_view text_bytes(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// The library's text operations, in the order the programs write their operands.
void text_copy(std::string_view source, Text& destination);
void text_append(std::string_view source, Text& destination);
// Bytes before the first NUL or CR.
std::size_t text_length(std::string_view text);
void length_as_text(Text& text);
bool text_equal(std::string_view first, std::string_view second);
// Only a to z fold to A to Z; code page 437's accented letters stay as they are.
bool text_equal_nocase(std::string_view first, std::string_view second);
void text_upper(Text& text);
// One character's upper case (only a to z), the way every other case rule here folds.
using dos::upper_ascii;
void text_lower(Text& text);

}  // namespace common
