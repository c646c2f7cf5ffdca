// The commands batch files are written with: REM, PAUSE, GOTO, SHIFT, IF, FOR and CALL. The
// commands IF, FOR and CALL carry out go back through the interpreter, so they may be
// anything typed at the prompt.
#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/batch_syntax.h"
#include "command/shell.h"
#include "common/files.h"

namespace command {

namespace {

std::uint8_t run_command(Shell& shell, std::string_view text) {
  if (shell.runner == nullptr || trimmed(text).empty()) return kSucceeded;
  return shell.runner->run_command(text, false);
}

bool file_exists(Shell& shell, std::string_view name) {
  return common::find_first(shell.run(), name).has_value();
}

// The names a FOR set word stands for: itself, or the DOS names of the files its wildcards
// match.
void set_values(Shell& shell, const std::string& word, std::vector<std::string>& names) {
  if (!has_wildcard(word)) {
    names.push_back(word);
    return;
  }
  common::Run& run = shell.run();
  for (std::optional<std::string_view> match = common::find_first(run, word); match;
       match = common::find_next(run)) {
    names.emplace_back(*match);
  }
}

}  // namespace

void end_batch(Shell& shell) {
  if (shell.batches.empty()) return;
  shell.echo_on = shell.batches.back().echo_before;
  shell.batches.pop_back();
}

std::uint8_t command_rem(Shell&, std::string_view) { return kSucceeded; }

std::uint8_t command_pause(Shell& shell, std::string_view) {
  shell.pause();
  return kSucceeded;
}

std::uint8_t command_goto(Shell& shell, std::string_view arguments) {
  if (shell.batches.empty()) return kSucceeded;
  const std::optional<bool> found = shell.batches.back().file.go_to(label_argument(arguments));
  if (!found) {
    shell.print_line(kBatchFileMissing);
    end_batch(shell);
    return kFailed;
  }
  if (!*found) {
    shell.print_line("Label not found");
    end_batch(shell);
    return kFailed;
  }
  return kSucceeded;
}

std::uint8_t command_shift(Shell& shell, std::string_view) {
  if (shell.batches.empty()) return kSucceeded;
  BatchContext& batch = shell.batches.back();
  if (batch.shifted < batch.parameters.size()) ++batch.shifted;
  return kSucceeded;
}

std::uint8_t command_if(Shell& shell, std::string_view arguments) {
  const std::optional<IfCommand> parsed = parse_if(arguments);
  if (!parsed) {
    shell.print_line("Syntax error");
    return kFailed;
  }
  bool holds = false;
  switch (parsed->test) {
    case IfCommand::Test::kErrorLevel:
      holds = shell.errorlevel >= parsed->level;
      break;
    case IfCommand::Test::kExist:
      holds = file_exists(shell, parsed->first);
      break;
    case IfCommand::Test::kEqual:
      holds = parsed->first == parsed->second;
      break;
  }
  if (holds == parsed->negated) return kSucceeded;
  return run_command(shell, parsed->command);
}

std::uint8_t command_for(Shell& shell, std::string_view arguments) {
  if (shell.in_for) {
    shell.print_line("FOR cannot be nested");
    return kFailed;
  }
  const std::optional<ForCommand> parsed = parse_for(arguments);
  if (!parsed) {
    shell.print_line("Syntax error");
    return kFailed;
  }
  // Every name is taken before the first command runs: a command that makes files could
  // otherwise meet them in the same search.
  std::vector<std::string> values;
  for (const std::string& word : parsed->set) set_values(shell, word, values);
  std::uint8_t code = kSucceeded;
  shell.in_for = true;
  try {
    for (const std::string& value : values) {
      const std::string command =
          substitute_for_variable(parsed->command, parsed->variable, value);
      // Each command is shown while ECHO is on, at the prompt too; "DO @command" keeps it
      // unshown, as "@" does a batch line.
      std::string_view text = command;
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      if (!text.empty() && text.front() == '@') {
        text.remove_prefix(1);
      } else if (shell.echo_on && shell.runner != nullptr) {
        shell.runner->echo_command(text);
      }
      code = run_command(shell, text);
      if (shell.exit_requested) break;
    }
  } catch (...) {
    shell.in_for = false;
    throw;
  }
  shell.in_for = false;
  return code;
}

std::uint8_t command_call(Shell& shell, std::string_view arguments) {
  const std::string_view text = command_text(arguments);
  if (shell.runner == nullptr || trimmed(text).empty()) return kSucceeded;
  return shell.runner->run_command(text, true);
}

}  // namespace command
