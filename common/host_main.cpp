// Running a program of the suite as a host process.
#include "common/host_main.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/about.h"
#include "dos/command_tail.h"
#include "screen/cp437.h"
#include "host/host_machine.h"
#include "host/process.h"

namespace common {

namespace {

// Whole: the run keeps what DOS passes and knows whether more was given.
std::string joined_words(const std::vector<std::string_view>& words) {
  std::string tail;
  for (std::string_view word : words) {
    tail += ' ';
    tail += screen::cp437::from_utf8(word);
    if (tail.size() > dos::kMaxCommandTail) break;
  }
  return tail;
}

// Prints the answer when the tail asks the program for its usage or version.
std::optional<int> answer_question(std::string_view tail) {
  const Question question = question_in(tail);
  if (question == Question::kNone) return std::nullopt;
  const ProgramAbout* program = program_about(this_program_file());
  if (program == nullptr) return std::nullopt;
  const std::optional<std::string> text = answer(*program, question);
  if (!text) return std::nullopt;
  const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// A helper program of the tests is built without program_file.cpp.
[[gnu::weak]] std::string_view this_program_file() { return {}; }

int host_main(int argc, char** argv, ProgramSteps steps, TailFromArgv from_argv) {
  std::optional<std::string> tail = host::take_command_tail_from_parent();
  if (!tail) {
    std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    tail = from_argv == TailFromArgv::kJoined ? joined_words(words)
                                              : dos::whole_command_tail(words);
  }
  if (const std::optional<int> answered = answer_question(*tail)) return *answered;
  // A program must not act on part of its line: one longer than DOS passes is refused, as the
  // interpreter refuses it (which takes its own line whole and says so itself).
  if (from_argv == TailFromArgv::kRebuilt && tail->size() > dos::kMaxCommandTail) {
    std::fputs("Line too long\n", stderr);
    return 1;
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
