// The benchmarks' 8086 programs are built with the tests' builder of program images.
#pragma once

#include "testkit/program_code.h"

namespace bench {

using ComProgram = testkit::ProgramCode;

}  // namespace bench
