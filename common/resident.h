// Resident programs as the programs see them: the installation check that finds a resident copy
// by its identification, the control calls that carry the copy's identification number, and
// staying resident with a hot key and a pop-up routine. Everything goes through the machine's
// resident kit; on a machine without one nothing is resident and an install is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/run.h"
#include "dos/resident_kit.h"

namespace common {

using ResidentIdentification = dos::ResidentIdentification;
using ResidentNumber = dos::ResidentNumber;
using HotKey = dos::HotKey;
using InstallAnswer = dos::InstallAnswer;

// The shift states of hot keys: exactly these bits held, no other shift key.
inline constexpr std::uint8_t kShiftCtrl = dos::shift::kCtrl;
inline constexpr std::uint8_t kShiftAlt = dos::shift::kAlt;

// The identification number of the copy resident under `id`; none when no copy is.
std::optional<ResidentNumber> resident_number(Run& run, ResidentIdentification id);

// The control calls, by their function numbers. None answers.
enum class ResidentCall : std::uint8_t {
  kEnable = 0x10,
  kDisable = 0x11,
  kRelease = 0x12,
  kPopUp = 0x22,
};
void call_resident(Run& run, ResidentCall call, ResidentNumber number);

struct ResidentProgram {
  ResidentIdentification id;
  HotKey hot_key;
  // Runs at every pop-up with the resident copy's own run (its output mode, its saved screen);
  // it owns whatever it needs of the install, such as a file name.
  std::function<void(Run&)> pop_up;
};

// Whether this machine keeps resident programs at all: inside the console host it does, on a
// terminal of its own a program has no kit and every install is refused.
bool machine_keeps_residents(const Run& run);

// The install in the kit's order: the installation check, the hot-key check by scan code, then
// the install for pop-up on the hot key only. When the kit installs the copy the program ends
// resident with exit code 0 and this does not come back; otherwise it answers why not.
InstallAnswer stay_resident(Run& run, ResidentProgram program);

}  // namespace common
