// zipslot starts pkzip on the next of eleven rotating archive names in the current folder.
#pragma once

#include "common/run.h"

namespace zipslot {

void run(common::Run& run);

}  // namespace zipslot
