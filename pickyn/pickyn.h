// PICKYN puts a yes/no check box on the screen for a batch file and hands the user's answer
// back by marker files or by exit code, depending on the edition.
#pragma once

#include "common/run.h"
#include "pickyn/edition.h"

namespace pickyn {

void run(common::Run& run, const Edition& edition);

}  // namespace pickyn
