// GRABKEEP, the resident screen capture: its control run installs a resident copy that appends
// the whole screen to a capture file on its hot key, or tells a resident copy to disable,
// enable, unload or capture once.
#pragma once

#include "common/run.h"
#include "grabkeep/edition.h"

namespace grabkeep {

void run(common::Run& run, const Edition& edition);

}  // namespace grabkeep
