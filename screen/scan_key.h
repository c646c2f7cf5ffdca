// A key of the PC keyboard as a resident program's hot key names it: the key's scan code and the
// exact set of shift keys held with it, in the bits of the BIOS keyboard flags.
#pragma once

#include <cstdint>

namespace screen {

namespace shift_bits {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
// The bits a hot key's shift state is compared on.
inline constexpr std::uint8_t kCompared = 0x0F;
}  // namespace shift_bits

struct ScanKey {
  std::uint8_t scan_code = 0;
  std::uint8_t shift_state = 0;  // shift_bits
  bool operator==(const ScanKey&) const = default;
};

}  // namespace screen
