// The library's looks for a typed break and DOS's answer to one.
#include "common/breaks.h"

#include <cstdint>
#include <string_view>

namespace common {

void check_break(Run& run) {
  if (run.breaks.due_at_call() && run.machine.keyboard.take_break()) end_by_break(run);
}

void check_console_break(Run& run) {
  if (run.breaks.due_at_console() && run.machine.keyboard.take_break()) end_by_break(run);
}

dos::BetweenPieces break_check_between_pieces(Run& run) {
  return [&run] { check_break(run); };
}

void end_by_break(Run& run) {
  constexpr std::string_view kShown = "^C\r\n";
  run.machine.console.write({reinterpret_cast<const std::uint8_t*>(kShown.data()), kShown.size()});
  throw ProgramEnd{0, EndKind::kBreak};
}

}  // namespace common
