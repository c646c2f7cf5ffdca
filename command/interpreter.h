// The command interpreter: `command /C LINE` carries out one command line, its builtins in this
// process and every other program through the machine's program starts, with redirections and
// pipes on the real standard handles. It ends with the exit code of the last program it ran.
// The line is never handed to a host shell: the interpreter alone decides what runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "command/shell.h"
#include "common/run.h"

namespace command {

// The program: reads "/C" and the line from the command tail (other switches, and a folder
// before them, are passed over).
void run(common::Run& run);

// The line after "/C" in a tail; nullopt when the tail has no "/C".
std::optional<std::string_view> line_of_tail(std::string_view tail);

class Interpreter {
 public:
  explicit Interpreter(common::Run& run) : shell_(run) {}

  // Carries out the line; answers the exit code the interpreter then ends with.
  std::uint8_t execute(std::string_view line);

 private:
  std::uint8_t run_command(std::string_view text);
  std::uint8_t run_external(std::string_view name, std::string_view tail);

  Shell shell_;
};

}  // namespace command
