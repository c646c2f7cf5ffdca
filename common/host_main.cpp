// Running a program of the suite as a host process.
#include "common/host_main.h"

#include <csignal>
#include <string_view>
#include <vector>

#include "platform/command_tail.h"
#include "platform/host_machine.h"

namespace common {

int host_main(int argc, char** argv, ProgramSteps steps) {
  std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string tail = platform::build_command_tail(words);
  ProgramEnd end;
  {
    platform::HostMachine host;
    end = execute(host.machine(), tail, steps);
    host.flush();
    host.restore_terminal();
  }
  if (end.kind == EndKind::kBreak) {
    // The parent learns of a break the way it learns of any Ctrl-C: the process ends by SIGINT.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
  return end.exit_code;
}

}  // namespace common
