// The entry point every program's main calls: the host machine, the command tail rebuilt
// from argv, the run, and the process's end (an exit code, or a break that the parent sees
// as an end by Ctrl-C).
#pragma once

#include "common/run.h"

namespace common {

int host_main(int argc, char** argv, ProgramSteps steps);

}  // namespace common
