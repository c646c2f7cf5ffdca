// The resident-program kit as a program reaches it through the multiplex interrupt: a resident
// copy is known by an 8-character identification and answers to an identification number that
// every control call carries; it holds a hot key (scan code and exact shift state) and a pop-up
// routine that the kit runs at a moment when DOS may be used. The console host keeps the real
// kit; tests have an in-process one; a machine with neither has nothing resident and refuses
// every install.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "screen/scan_key.h"

namespace dos {

// The bits of the BIOS keyboard flags that a hot key's shift state is made of; the kit compares
// only kCompared of them.
namespace shift = screen::shift_bits;

// Eight characters, compared whole: a shorter name is padded with blanks, a longer one cut.
class ResidentIdentification {
 public:
  static constexpr std::size_t kLength = 8;

  constexpr ResidentIdentification(std::string_view name) {  // NOLINT: written as literals
    for (std::size_t i = 0; i < kLength; ++i) chars_[i] = i < name.size() ? name[i] : ' ';
  }
  constexpr ResidentIdentification(const char* name)  // NOLINT
      : ResidentIdentification(std::string_view(name)) {}

  constexpr std::string_view view() const { return {chars_.data(), kLength}; }
  constexpr bool operator==(const ResidentIdentification&) const = default;

 private:
  std::array<char, kLength> chars_{};
};

using ResidentNumber = std::uint16_t;

// A scan code and the exact shift state held with it.
using HotKey = screen::ScanKey;

// The kit's flags for an install: pop-up on the hot key only, no background procedure and no
// timer-tick procedure.
inline constexpr std::uint16_t kPopUpOnHotKeyOnly = 0x10;

// Why an install did not make the program resident; kInstalled when it did.
enum class InstallAnswer : std::uint8_t {
  kInstalled,
  kAlreadyResident,  // a copy with this identification is resident
  kHotKeyTaken,      // another resident program of the kit holds the scan code
  kNoKit,            // this machine keeps no resident programs at all
};

// Runs in the resident copy at each pop-up, with the copy's own state.
using PopUpRoutine = std::function<void()>;

class ResidentKit {
 public:
  virtual ~ResidentKit() = default;

  // Whether this machine keeps resident programs at all; without a kit every install is refused.
  virtual bool keeps_residents() const { return true; }

  // Function 00h: the identification number of the copy resident under this identification.
  virtual std::optional<ResidentNumber> installation_check(ResidentIdentification id) = 0;
  // Function 02h: whether any resident program of the kit holds this scan code, whatever its
  // shift state.
  virtual bool hot_key_taken(std::uint8_t scan_code) = 0;
  // Makes the program resident, enabled, with its hot key and pop-up routine; refused when the
  // identification is resident or the scan code taken.
  virtual InstallAnswer install(ResidentIdentification id, HotKey hot_key, std::uint16_t flags,
                                PopUpRoutine pop_up) = 0;

  // Functions 10h, 11h, 12h and 22h. Each acts only on the copy whose number it carries; none
  // answers.
  virtual void enable(ResidentNumber number) = 0;
  virtual void disable(ResidentNumber number) = 0;
  virtual void release(ResidentNumber number) = 0;
  virtual void request_pop_up(ResidentNumber number) = 0;
};

// The kit of a machine with nothing resident: every check answers not resident and not taken,
// every install is refused with kNoKit, and the control calls reach nothing.
ResidentKit& no_resident_kit();

}  // namespace dos
