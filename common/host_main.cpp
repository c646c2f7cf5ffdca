// Running a program of the suite as a host process.
#include "common/host_main.h"

#include <csignal>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/command_tail.h"
#include "screen/cp437.h"
#include "host/host_machine.h"
#include "host/process.h"

namespace common {

namespace {

std::string joined_words(const std::vector<std::string_view>& words) {
  std::string tail;
  for (std::string_view word : words) {
    tail += ' ';
    tail += screen::cp437::from_utf8(word);
    if (tail.size() >= dos::kMaxCommandTail) break;
  }
  return tail.substr(0, dos::kMaxCommandTail);
}

}  // namespace

int host_main(int argc, char** argv, ProgramSteps steps, TailFromArgv from_argv) {
  std::optional<std::string> tail = host::take_command_tail_from_parent();
  if (!tail) {
    std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    tail = from_argv == TailFromArgv::kJoined ? joined_words(words)
                                              : dos::build_command_tail(words);
  }
  ProgramEnd end;
  {
    host::HostMachine host;
    end = execute(host.machine(), *tail, steps);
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
