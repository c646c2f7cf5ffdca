// Text operations on bounded texts.
#include "common/text.h"

#include <algorithm>

#include "common/numbers.h"
#include "dos/dos_name.h"

namespace common {

namespace {

// Only A to Z fold, the same rule upper_ascii follows, so code page 437 letters above 7Fh are left
// unchanged.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Resetting the size and then appending gives assign the same cut at the first NUL and at
// kCapacity.
void Text::assign(std::string_view bytes) {
  size_ = 0;
  append(bytes);
}

void Text::append(std::string_view bytes) {
  bytes = text_bytes(bytes);
  // The copy stops at the room left: a text of 120 bytes given 10 more takes 7, and the other 3
  // are dropped silently.
  std::size_t n = std::min(bytes.size(), kCapacity - size_);
  std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += n;
}

void text_copy(std::string_view source, Text& destination) { destination.assign(source); }

void text_append(std::string_view source, Text& destination) { destination.append(source); }

// "ab\rcd" gives 2, and a view with no NUL or CR gives its whole size.
std::size_t text_length(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\0' && text[n] != '\r') ++n;
  return n;
}

void length_as_text(Text& text) {
  format_number(static_cast<std::int32_t>(text_length(text)), text);
}

bool text_equal(std::string_view first, std::string_view second) {
  return text_bytes(first) == text_bytes(second);
}

bool text_equal_nocase(std::string_view first, std::string_view second) {
  return dos::equal_ignoring_case(text_bytes(first), text_bytes(second));
}

void text_upper(Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = upper_ascii(text[i]);
}

void text_lower(Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = lower_ascii(text[i]);
}

}  // namespace common
