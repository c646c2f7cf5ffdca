// The two editions of GRABKEEP differ only in the hot key and in the install notice; one
// constexpr description each keeps every difference in one place.
#pragma once

#include "common/resident.h"

namespace grabkeep {

struct Edition {
  common::HotKey hot_key;
  // The second notice line, before the capture file name.
  const char* toggled_with;
  // Whether the notice goes on after the syntax lines with the explanation and the credit.
  bool long_notice;
};

// Alt-0: the 0 key of the top row (scan code 11) with Alt alone.
inline constexpr Edition kAltZeroEdition{
    .hot_key = {11, common::kShiftAlt},
    .toggled_with = "All screens toggled with Alt-0 are redirected to ",
    .long_notice = true,
};

// Ctrl-C: the C key (scan code 46) with Ctrl alone.
inline constexpr Edition kCtrlCEdition{
    .hot_key = {46, common::kShiftCtrl},
    .toggled_with = "All screens toggled with Ctrl-C are redirected to ",
    .long_notice = false,
};

}  // namespace grabkeep
