// FRAMLO draws a single or double line frame between two screen corners for batch files.
#pragma once

#include "common/run.h"

namespace framlo {

void run(common::Run& run);

}  // namespace framlo
