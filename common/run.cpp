// Running a program's steps and ending it.
#include "common/run.h"

#include <memory>

#include "common/numbers.h"

namespace common {

ProgramEnd execute(dos::Machine& machine, std::string_view tail, ProgramSteps steps) {
  // A Run is large (it holds a saved screen), so it lives on the heap, not the stack.
  auto run = std::make_unique<Run>(machine, tail);
  ProgramEnd end;
  try {
    steps(*run);
    end.exit_code = run->exit_code;
  } catch (const ProgramEnd& ended) {
    end = ended;
  }
  machine.console.flush();
  machine.video.flush();
  return end;
}

void start_up(Run&) {}

void exit_with_code(Run&, std::string_view code) {
  throw ProgramEnd{static_cast<std::uint8_t>(parse_number(code) & 0xFF), EndKind::kNormal};
}

void end_with_code(Run& run, std::string_view code) {
  run.exit_code = static_cast<std::uint8_t>(parse_number(code) & 0xFF);
}

void last_exit_code_as_text(const Run& run, Text& destination) {
  format_number(run.last_exit_code, destination);
}

}  // namespace common
