// One run of one program: the state DOS and the library keep for it (command tail, parameter
// list, last exit code, output mode, saved screen, file search, the file control blocks for
// started programs) and how it ends. A program is a function of a Run; `execute` runs it against
// any machine, so tests and main share the same steps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/file_state.h"
#include "common/parameters.h"
#include "common/text.h"
#include "dos/break_watch.h"
#include "dos/command_tail.h"
#include "dos/machine.h"
#include "dos/programs.h"
#include "screen/screen_types.h"

namespace common {

enum class OutputMode : std::uint8_t { kBios, kDos };

enum class EndKind : std::uint8_t {
  kNormal,    // exit_with_code, or the end of the program's steps
  kBreak,     // Ctrl-C at a key read or at a call that looks for one, or the end of input
  kResident,  // the resident kit installed the program: its copy stays, the run ends with 0
};

struct SavedScreen {
  std::array<screen::Cell, screen::kMemoryCells> cells{};
  screen::CursorPos cursor{};
};

struct Run {
  explicit Run(dos::Machine& m, std::string_view tail = {})
      : machine(m),
        tail_too_long(tail.size() > dos::kMaxCommandTail),
        files(m.environment),
        breaks(m.clock, m.programs) {
    command_tail.assign(tail.substr(0, dos::kMaxCommandTail));
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  dos::Machine& machine;
  Text command_tail;
  // The tail given was longer than DOS passes, and command_tail holds only what it does: a
  // program that must not act on part of its line (the interpreter's "/C") refuses it.
  bool tail_too_long = false;
  ParameterList parameters;
  std::uint16_t last_exit_code = 0;
  OutputMode output_mode = OutputMode::kBios;
  OutputMode saved_output_mode = OutputMode::kBios;
  // Made when a program saves the screen: most never do, and a start-up need not clear it.
  std::unique_ptr<SavedScreen> saved_screen;
  FileState files;
  // The two file control blocks passed to started programs: run_program fills them, and
  // run_command passes them as they stand.
  dos::FileControlBlock first_block;
  dos::FileControlBlock second_block;
  // The code the run ends with when the program's steps return (end_with_code sets it).
  std::uint8_t exit_code = 0;
  // When the run's calls next look for a typed break (common/breaks.h).
  dos::BreakWatch breaks;
};

// How a program ended; thrown from deep inside a run by exit_with_code and by a break, the
// way DOS ends a program from any call.
struct ProgramEnd {
  std::uint8_t exit_code = 0;
  EndKind kind = EndKind::kNormal;
};

using ProgramSteps = void (*)(Run& run);

// Runs a program's steps on a machine with a command tail; output is flushed at the end.
ProgramEnd execute(dos::Machine& machine, std::string_view tail, ProgramSteps steps);

// On the host a program's memory, environment and transfer area need no preparing: each
// program is its own process, and the search state lives in its Run. Kept so programs read
// as their step lists do.
void start_up(Run& run);

// Ends the program with the low 8 bits of the number in `code`.
[[noreturn]] void exit_with_code(Run& run, std::string_view code);
// The same for a program about to return from its steps, with nothing left open: it ends
// without a throw, whose first one costs a process a good part of its start-up.
void end_with_code(Run& run, std::string_view code);
void last_exit_code_as_text(const Run& run, Text& destination);

}  // namespace common
