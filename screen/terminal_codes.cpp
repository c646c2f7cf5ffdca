/*
 * Builds the escape sequences that show the PC screen on a host terminal, and picks the character
 * set the terminal's locale implies. append_move and append_colours both write their numbers
 * through append_number; append_colours maps the PC attribute's bits onto SGR codes. charset_of
 * takes the first non-empty of its three locale values and reads the codeset in it; locale_charset
 * gives it the environment's values.
 */
#include "screen/terminal_codes.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace screen::terminal_codes {

namespace {

// The PC's attribute has blue in bit 0, the terminal numbers its colours with red there.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kIntensity = 0x08;
constexpr std::uint8_t kBlink = 0x80;

}  // namespace

void append_number(std::string& out, int value) {
  std::array<char, 12> digits{};
  // to_chars writes no terminator; `end` points past the last digit, so the append takes exactly
  // that range.
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)ec;  // twelve places hold every int
  out.append(digits.data(), end);
}

void append_move(std::string& out, int row, int col) {
  out += "\x1b[";
  // The terminal counts from 1, so row 0, column 0 becomes ESC[1;1H.
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

void append_colours(std::string& out, std::uint8_t attr) {
  // The leading 0 resets everything first, so a blink left by an earlier attribute is gone when
  // this one lacks its bit.
  out += "\x1b[0;";
  // Attribute 1Eh, for example: the intensity bit is set and the colour is 6, which maps to 3,
  // giving 93; the background 1 maps to 4, giving 44; the whole is ESC[0;93;44m.
  append_number(out, ((attr & kIntensity) != 0 ? 90 : 30) + kPcToAnsi[attr & 0x07]);
  out += ';';
  append_number(out, 40 + kPcToAnsi[(attr >> 4) & 0x07]);
  if ((attr & kBlink) != 0) out += ";5";
  out += 'm';
}

cp437::Charset charset_of(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang) {
  std::string_view name = !lc_all.empty() ? lc_all : !lc_ctype.empty() ? lc_ctype : lang;
  // "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the codeset after the dot, before any "@".
  const std::size_t dot = name.find('.');
  // A name without a dot, such as "C", "POSIX" or an empty value, counts as ASCII.
  if (dot == std::string_view::npos) return cp437::Charset::kAscii;
  name = name.substr(dot + 1);
  name = name.substr(0, name.find('@'));
  std::string folded;
  for (const char c : name) {
    // Hyphens are dropped and case is folded, so "UTF-8", "utf-8" and "Utf8" all become "utf8".
    if (c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8" ? cp437::Charset::kUtf8 : cp437::Charset::kAscii;
}

cp437::Charset locale_charset() {
  auto value = [](const char* variable) -> std::string_view {
    const char* v = std::getenv(variable);
    return v == nullptr ? std::string_view{} : std::string_view{v};
  };
  return charset_of(value("LC_ALL"), value("LC_CTYPE"), value("LANG"));
}

}  // namespace screen::terminal_codes
