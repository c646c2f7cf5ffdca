// PLATGEN makes a screen file NAME.com from a text: it writes the screen file header into a
// temporary file and has the command interpreter's copy command join header and text.
#pragma once

#include "common/run.h"

namespace platgen {

void run(common::Run& run);

}  // namespace platgen
