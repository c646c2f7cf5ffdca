// Scan codes of the US layout by character, shifted or not; control characters share their
// letter's key. A keyboard that reads whole keys answers the BIOS's words through them.
#include "screen/keyboard.h"

#include <array>

namespace screen {
namespace {

constexpr std::array<std::uint8_t, 128> kScanCodes = [] {
  std::array<std::uint8_t, 128> scan{};
  const auto row = [&scan](const char* keys, std::uint8_t first) {
    for (std::uint8_t i = 0; keys[i] != '\0'; ++i) {
      scan[static_cast<std::uint8_t>(keys[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  for (std::uint8_t c = 1; c <= 26; ++c) scan[c] = scan['a' + c - 1];
  scan[0x08] = 0x0E;  // Backspace
  scan[0x09] = 0x0F;  // Tab
  scan[0x0D] = 0x1C;  // Enter
  scan[0x1B] = 0x01;  // Esc
  scan[' '] = 0x39;
  return scan;
}();

}  // namespace

std::uint16_t bios_key_code(KeyCode key) {
  if (key > 0xFF || key == 0) return key;
  const std::uint8_t scan = key < kScanCodes.size() ? kScanCodes[key] : 0;
  return static_cast<std::uint16_t>(scan << 8 | key);
}

std::optional<std::uint16_t> Keyboard::read_bios_key() {
  if (const std::optional<KeyCode> key = read_key()) return bios_key_code(*key);
  if (input_ended()) return std::nullopt;
  return kBiosCtrlC;
}

std::optional<KeyCode> key_from_bios(std::uint16_t bios_key) {
  const auto ch = static_cast<std::uint8_t>(bios_key & 0xFF);
  const auto scan = static_cast<std::uint8_t>(bios_key >> 8);
  if (bios_key == 0 || ch == 0x03) return std::nullopt;
  // E0h with a scan code is an extended key of the enhanced keyboard; alone it is a character.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return static_cast<KeyCode>(scan << 8);
  return ch;
}

}  // namespace screen
