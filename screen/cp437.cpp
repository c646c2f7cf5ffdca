// Code page 437 as the PC's character generator draws it: one glyph per byte, including the
// symbols of the control range, and the way back from Unicode for text that arrives from a
// terminal. Byte 00h draws as an empty cell, so it shows as a plain blank and reads back as 20h;
// every other byte survives the round trip.
#include "screen/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace screen::cp437 {
namespace {

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h-1Fh: the PC shows symbols where ASCII has controls.
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 20h-7Fh: ASCII, with the house at 7Fh.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.',
    U'/', U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=',
    U'>', U'?', U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L',
    U'M', U'N', U'O', U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[',
    U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j',
    U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y',
    U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 80h-AFh: accented letters, currency and punctuation.
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h-DFh: shades, box drawing and blocks.
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h-FFh: Greek letters and mathematics.
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

struct Mapping {
  char32_t code_point;
  std::uint8_t byte;
};

// Characters that other programs commonly write for a glyph the PC draws the same way; the
// console host should not turn them into "?".
constexpr std::array<Mapping, 8> kLookAlikes = {{
    {U'\u03B2', 0xE1},  // beta for the sharp s
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign for omega
    {U'\u2211', 0xE4},  // summation for sigma
    {U'\u03D5', 0xED},  // phi symbol for phi
    {U'\u2205', 0xED},  // empty set, drawn as a phi
    {U'\u2208', 0xEE},  // element-of for epsilon
    {U'\u220A', 0xEE},  // small element-of for epsilon
}};

constexpr std::size_t count_non_ascii_glyphs() {
  std::size_t n = 0;
  for (char32_t g : kGlyphs) n += g >= 0x80 ? 1 : 0;
  return n;
}

// Every non-ASCII glyph once, sorted by code point, so the way back is a binary search.
constexpr std::size_t kReverseSize = count_non_ascii_glyphs() + kLookAlikes.size();

constexpr std::array<Mapping, kReverseSize> build_reverse() {
  std::array<Mapping, kReverseSize> table{};
  std::size_t n = 0;
  for (int b = 0; b < 256; ++b) {
    if (kGlyphs[static_cast<std::size_t>(b)] >= 0x80) {
      table[n++] = {kGlyphs[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
    }
  }
  for (const auto& m : kLookAlikes) table[n++] = m;
  std::sort(table.begin(), table.end(),
            [](const Mapping& a, const Mapping& b) { return a.code_point < b.code_point; });
  return table;
}

constexpr auto kReverse = build_reverse();

constexpr bool reverse_is_strictly_sorted() {
  for (std::size_t i = 1; i < kReverse.size(); ++i) {
    if (kReverse[i - 1].code_point >= kReverse[i].code_point) return false;
  }
  return true;
}
static_assert(reverse_is_strictly_sorted(), "a code point maps to two bytes");

// The allowed range of the second byte depends on the lead byte; this is what rules out
// overlong forms, surrogates and code points past U+10FFFF.
struct LeadInfo {
  int length;  // 0: not a lead byte
  std::uint8_t second_min;
  std::uint8_t second_max;
};

LeadInfo lead_info(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Each glyph's UTF-8 bytes, made once at compile time: the screen is drawn a glyph at a time.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  std::uint8_t length;
};

constexpr std::array<Utf8Glyph, 256> utf8_glyphs() {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    const char32_t cp = kGlyphs[b];
    Utf8Glyph& glyph = table[b];
    if (cp < 0x80) {
      glyph = {{static_cast<char>(cp), 0, 0}, 1};
    } else if (cp < 0x800) {
      glyph = {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0},
               2};
    } else {
      // The table holds nothing beyond the Basic Multilingual Plane.
      glyph = {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))},
               3};
    }
  }
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = utf8_glyphs();

}  // namespace

char32_t to_unicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> from_unicode(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), code_point,
                             [](const Mapping& m, char32_t cp) { return m.code_point < cp; });
  if (it == kReverse.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

void append_utf8(std::string& out, std::uint8_t byte) {
  // A byte at a time: appending a view of one to three bytes costs more than the bytes.
  const Utf8Glyph& glyph = kUtf8Glyphs[byte];
  for (std::uint8_t i = 0; i < glyph.length; ++i) out.push_back(glyph.bytes[i]);
}

namespace {

// The ASCII stand-ins of 00h-1Fh, 7Fh and 80h-FFh; 20h-7Eh are themselves.
constexpr std::string_view kAsciiControls = " oo****.#o#*****><|!PS_|^v><L-^v";
constexpr char kAsciiHouse = '^';
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"  // 80h-AFh
    "###|++++++|+++++"                                  // B0h-BFh
    "++++-++++++++-++"                                  // C0h-CFh
    "+++++++++++#####"                                  // D0h-DFh
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                 // E0h-FFh
static_assert(kAsciiControls.size() == 32);
static_assert(kAsciiHigh.size() == 128);

}  // namespace

char to_ascii(std::uint8_t byte) {
  if (byte < 0x20) return kAsciiControls[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return kAsciiHouse;
  return kAsciiHigh[byte - 0x80u];
}

void append_glyph(std::string& out, std::uint8_t byte, Charset charset) {
  if (charset == Charset::kUtf8) {
    append_utf8(out, byte);
  } else {
    out.push_back(to_ascii(byte));
  }
}

std::string to_text(std::string_view cp437_bytes, Charset charset) {
  if (charset == Charset::kUtf8) return to_utf8(cp437_bytes);
  std::string out(cp437_bytes.size(), ' ');
  std::transform(cp437_bytes.begin(), cp437_bytes.end(), out.begin(),
                 [](char c) { return to_ascii(static_cast<std::uint8_t>(c)); });
  return out;
}

std::string to_utf8(std::string_view cp437_bytes) {
  std::size_t length = 0;
  for (char c : cp437_bytes) length += kUtf8Glyphs[static_cast<std::uint8_t>(c)].length;
  // Room for a glyph's three bytes at every step, so each is copied whole; the spare goes at
  // the end.
  std::string out(length + 2, '\0');
  auto at = out.begin();
  for (char c : cp437_bytes) {
    const Utf8Glyph& glyph = kUtf8Glyphs[static_cast<std::uint8_t>(c)];
    std::copy(glyph.bytes.begin(), glyph.bytes.end(), at);
    at += glyph.length;
  }
  out.resize(length);
  return out;
}

Decoded decode_front(std::string_view utf8) {
  if (utf8.empty()) return {std::nullopt, U'\0', 0};
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  if (lead < 0x80) return {lead, lead, 1};
  const LeadInfo info = lead_info(lead);
  if (info.length == 0) return {std::nullopt, U'\0', 1};
  // A broken sequence ends at the byte that broke it, so a valid character right after a
  // truncated one is not lost.
  char32_t cp = lead & (0xFF >> (info.length + 1));
  std::size_t i = 1;
  for (int k = 1; k < info.length; ++k) {
    if (i >= utf8.size()) return {std::nullopt, U'\0', i};
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const std::uint8_t lo = k == 1 ? info.second_min : 0x80;
    const std::uint8_t hi = k == 1 ? info.second_max : 0xBF;
    if (b < lo || b > hi) return {std::nullopt, U'\0', i};
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return {from_unicode(cp), cp, i};
}

std::string from_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Decoded character = decode_front(utf8);
    out += character.byte ? static_cast<char>(*character.byte) : '?';
    utf8.remove_prefix(character.length);
  }
  return out;
}

}  // namespace screen::cp437
