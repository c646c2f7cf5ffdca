// The entry point every program's main calls: the host machine, the command tail (the exact one
// when the suite started this program, else rebuilt from argv), the run, and the process's
// end (an exit code, or a break that the parent sees as an end by Ctrl-C). A tail that asks for
// the usage or the version (common/about.h) is answered on standard output before any of that.
#pragma once

#include <string_view>

#include "common/run.h"

namespace common {

// How a tail is made of argv when no exact tail was passed: rebuilt so that splitting it gives
// the same words back, or the words joined by blanks as they stand (the command interpreter's
// "/C" line, so that `command /C "type a | sort"` works from a host shell).
enum class TailFromArgv : std::uint8_t { kRebuilt, kJoined };

int host_main(int argc, char** argv, ProgramSteps steps,
              TailFromArgv from_argv = TailFromArgv::kRebuilt);

// The file name of the program of the suite this executable is (program_file.cpp); empty for a
// helper program of the tests, which answers no question.
std::string_view this_program_file();

}  // namespace common
