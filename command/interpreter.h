// The command interpreter: `command /C LINE` carries out one command line, and `command` alone
// reads command lines at its prompt until EXIT or the end of its input. Builtins run in this
// process, batch files line by line here, and every other program through the machine's program
// starts, with redirections and pipes on the real standard handles. It ends with the exit code
// of the last command. The line is never handed to a host shell: the interpreter alone decides
// what runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/line_editor.h"
#include "command/shell.h"
#include "common/run.h"
#include "dos/dos_path.h"

namespace command {

// The program: "/C" and the line from the command tail carry out that line; without "/C" the
// prompt (other switches, and a folder before them, are passed over).
void run(common::Run& run);

// The line after "/C" in a tail; nullopt when the tail has no "/C".
std::optional<std::string_view> line_of_tail(std::string_view tail);

class Interpreter final : public CommandRunner {
 public:
  explicit Interpreter(common::Run& run) : shell_(run) { shell_.runner = this; }
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Carries out the line (and a batch file it starts, to its end); answers the exit code the
  // interpreter then ends with.
  std::uint8_t execute(std::string_view line);
  // The prompt: before each, tells the machine DOS is idle; reads a line and carries it out,
  // until EXIT or the end of input. A Ctrl-C gives a fresh prompt.
  std::uint8_t interact();

  std::uint8_t run_command(std::string_view text, bool called) override;
  void echo_command(std::string_view text) override;

 private:
  // One line: its stages, pipes and redirections.
  std::uint8_t run_line(std::string_view line);
  std::uint8_t run_external(std::string_view name, std::string_view tail, bool called);
  std::uint8_t start_batch(const dos::HostName& file, std::string_view name,
                           std::string_view tail, bool called);
  // Runs batch lines until no more than `depth` batch files are under way.
  void run_batches(std::size_t depth);
  // "Terminate batch job (Y/N)?": true for Y (or a second Ctrl-C, or the end of input), which
  // also marks the job as ended by a break.
  bool terminate_batch_job();
  std::string prompt();

  Shell shell_;
  LineEditor editor_;
  // The batch job ended at "Terminate batch job (Y/N)?": once every batch file is off, the
  // start of the outermost one ends the command by a break.
  bool batch_job_broken_ = false;
};

}  // namespace command
