// A command line as the interpreter reads it: stages joined by pipes, each a command with its
// arguments and the redirections taken out of it. Inside double quotes "|", "<" and ">" are
// ordinary characters; the quotes stay in the command's text for the command to read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

struct Redirections {
  // "<": the file standard input reads.
  std::optional<std::string> input;
  // ">" or ">>": the file standard output writes, emptied first or added to.
  std::optional<std::string> output;
  bool append = false;
};

struct Stage {
  // The command and its arguments as typed, less the redirections.
  std::string text;
  Redirections redirections;
};

struct CommandLine {
  // One per command, in pipe order; none for a blank line.
  std::vector<Stage> stages;
};

// nullopt for a line DOS calls a syntax error: a pipe with no command on one side, or a
// redirection without a file name. Of several redirections of one kind the last counts.
std::optional<CommandLine> parse_command_line(std::string_view line);

}  // namespace command
