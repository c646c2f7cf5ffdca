// What the screen's UTF-8 readers (the terminal's keys, the console host's screen) share: how
// many bytes follow a lead byte, which may follow it, and the bits the lead byte carries.
#pragma once

#include <cstdint>

namespace screen::utf8 {

// The number of continuation bytes a lead byte announces; 0 for a byte that leads nothing
// (ASCII, a continuation byte, the overlong leads C0h and C1h, F5h and above).
constexpr int continuation_count(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

constexpr bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The range the second byte must fall in, which rules out overlong forms, surrogates and code
// points past U+10FFFF; later continuation bytes are always 80h-BFh.
constexpr bool valid_second_byte(std::uint8_t lead, std::uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

// The code point's bits in a lead byte that announces continuation bytes.
constexpr char32_t lead_bits(std::uint8_t lead) {
  return lead & (0x7Fu >> (continuation_count(lead) + 1));
}

}  // namespace screen::utf8
