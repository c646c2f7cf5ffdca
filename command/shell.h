// What every command of the interpreter works with: the run (machine, files, keys), standard
// output, and the little state the interpreter keeps between commands. The builtins are one
// function each in one table; each answers the exit code the line ends with when it is last.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/run.h"
#include "screen/keyboard.h"

namespace command {

inline constexpr std::uint8_t kSucceeded = 0;
inline constexpr std::uint8_t kFailed = 1;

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

  bool echo_on = true;
  // The exit code of the last program the interpreter ran.
  std::uint8_t exit_code = 0;

 private:
  common::Run& run_;
};

using BuiltinFunction = std::uint8_t (*)(Shell& shell, std::string_view arguments);

struct Builtin {
  std::string_view name;
  BuiltinFunction run;
};

// Every builtin, by the name it is typed as (upper case).
std::span<const Builtin> builtins();

// The arguments each gets are what follows its name, up to the end of the command.
std::uint8_t command_cd(Shell& shell, std::string_view arguments);
std::uint8_t command_cls(Shell& shell, std::string_view arguments);
std::uint8_t command_command(Shell& shell, std::string_view arguments);
std::uint8_t command_copy(Shell& shell, std::string_view arguments);
std::uint8_t command_del(Shell& shell, std::string_view arguments);
std::uint8_t command_dir(Shell& shell, std::string_view arguments);
std::uint8_t command_echo(Shell& shell, std::string_view arguments);
std::uint8_t command_exit(Shell& shell, std::string_view arguments);
std::uint8_t command_md(Shell& shell, std::string_view arguments);
std::uint8_t command_path(Shell& shell, std::string_view arguments);
std::uint8_t command_rd(Shell& shell, std::string_view arguments);
std::uint8_t command_ren(Shell& shell, std::string_view arguments);
std::uint8_t command_set(Shell& shell, std::string_view arguments);
std::uint8_t command_type(Shell& shell, std::string_view arguments);
std::uint8_t command_ver(Shell& shell, std::string_view arguments);

}  // namespace command
