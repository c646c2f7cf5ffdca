// What every command of the interpreter works with: the run (machine, files, keys), standard
// output, and the little state the interpreter keeps between commands: the echo flag, the last
// exit code, and the batch files under way (the innermost last; CALL adds one,
// running off the end of one takes it off). The builtins are one function each in one table;
// each answers the exit code the line ends with when it is last.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/batch_file.h"
#include "command/batch_script.h"
#include "common/run.h"
#include "screen/keyboard.h"

namespace command {

inline constexpr std::uint8_t kSucceeded = 0;
inline constexpr std::uint8_t kFailed = 1;

// One batch file under way.
struct BatchContext {
  explicit BatchContext(BatchFile batch_file) : file(std::move(batch_file)) {}

  BatchFile file;
  // %0 (the name as typed) and the parameters; SHIFT moves the window of ten along them.
  std::vector<std::string> parameters;
  std::size_t shifted = 0;
  // The echo flag when the batch file started, given back when it ends.
  bool echo_before = true;

  std::span<const std::string> window() const {
    const std::size_t from = std::min(shifted, parameters.size());
    return std::span<const std::string>(parameters).subspan(from);
  }
};

// A batch file under way that can no longer be opened (deleted, or its folder gone).
inline constexpr std::string_view kBatchFileMissing = "Batch file missing";
// A line longer than the interpreter takes: refused whole, never run cut.
inline constexpr std::string_view kLineTooLong = "Line too long";

// The interpreter's answer to a drive letter that names no drive, wherever one is given.
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";

// How a command runs a command line of its own (IF's, FOR's and CALL's commands): the
// interpreter, which alone knows programs and batch files.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // `called`: a batch file it names runs to its end and returns (CALL), rather than taking
  // the place of the batch file under way.
  virtual std::uint8_t run_command(std::string_view text, bool called) = 0;
  // Shows a command as ECHO ON shows each one a batch file or FOR runs: an empty line, the
  // prompt and the command.
  virtual void echo_command(std::string_view text) = 0;
};

class Shell {
 public:
  explicit Shell(common::Run& run) : run_(run) {}

  common::Run& run() { return run_; }
  // Bytes to standard output exactly as given: what users type passes unchanged, never read
  // as the escape notation of the suite's program texts.
  void print(std::string_view bytes);
  // The bytes, then CR LF.
  void print_line(std::string_view bytes);
  // A key, after everything printed so far is shown; a Ctrl-C (or input at its end) ends the
  // interpreter as a break.
  screen::KeyCode read_key();
  // A key, after everything printed so far is shown; nullopt for a Ctrl-C or the end of input
  // (the keyboard tells which).
  std::optional<screen::KeyCode> read_key_or_break();
  // DOS's "Press any key to continue . . ." and the key (a break ends as read_key's does).
  void pause();

  bool echo_on = true;
  // The exit code the last command answered (the interpreter's own, when it ends).
  std::uint8_t exit_code = 0;
  // ERRORLEVEL: the exit code of the last program run; builtins leave it as it is.
  std::uint8_t errorlevel = 0;
  std::vector<BatchContext> batches;
  // EXIT was given: the interpreter ends, whatever batch files are under way.
  bool exit_requested = false;
  // Set while a FOR runs its command, which may not be another FOR.
  bool in_for = false;
  // Set while lines come from the prompt, where someone may answer a question; a line of
  // /C comes from a script or a program as often as from a person.
  bool at_prompt = false;
  // Set by the interpreter that owns this shell.
  CommandRunner* runner = nullptr;

 private:
  common::Run& run_;
};

using BuiltinFunction = std::uint8_t (*)(Shell& shell, std::string_view arguments);

struct Builtin {
  std::string_view name;
  BuiltinFunction run;
};

// Ends the innermost batch file under way, giving back the echo flag it started with.
void end_batch(Shell& shell);

// Every builtin, by the name it is typed as (upper case).
std::span<const Builtin> builtins();

// The arguments each gets are what follows its name, up to the end of the command.
std::uint8_t command_break(Shell& shell, std::string_view arguments);
std::uint8_t command_call(Shell& shell, std::string_view arguments);
std::uint8_t command_cd(Shell& shell, std::string_view arguments);
std::uint8_t command_cls(Shell& shell, std::string_view arguments);
std::uint8_t command_command(Shell& shell, std::string_view arguments);
std::uint8_t command_copy(Shell& shell, std::string_view arguments);
std::uint8_t command_ctty(Shell& shell, std::string_view arguments);
std::uint8_t command_date(Shell& shell, std::string_view arguments);
std::uint8_t command_del(Shell& shell, std::string_view arguments);
std::uint8_t command_dir(Shell& shell, std::string_view arguments);
std::uint8_t command_echo(Shell& shell, std::string_view arguments);
std::uint8_t command_exit(Shell& shell, std::string_view arguments);
std::uint8_t command_for(Shell& shell, std::string_view arguments);
std::uint8_t command_goto(Shell& shell, std::string_view arguments);
std::uint8_t command_if(Shell& shell, std::string_view arguments);
std::uint8_t command_md(Shell& shell, std::string_view arguments);
std::uint8_t command_path(Shell& shell, std::string_view arguments);
std::uint8_t command_pause(Shell& shell, std::string_view arguments);
std::uint8_t command_prompt(Shell& shell, std::string_view arguments);
std::uint8_t command_rd(Shell& shell, std::string_view arguments);
std::uint8_t command_rem(Shell& shell, std::string_view arguments);
std::uint8_t command_ren(Shell& shell, std::string_view arguments);
std::uint8_t command_set(Shell& shell, std::string_view arguments);
std::uint8_t command_shift(Shell& shell, std::string_view arguments);
std::uint8_t command_time(Shell& shell, std::string_view arguments);
std::uint8_t command_type(Shell& shell, std::string_view arguments);
std::uint8_t command_ver(Shell& shell, std::string_view arguments);
std::uint8_t command_verify(Shell& shell, std::string_view arguments);
std::uint8_t command_vol(Shell& shell, std::string_view arguments);

}  // namespace command
