// The batch file reader on any bytes, and every line of it through what the interpreter does
// with a line before it runs: the statement, the parameter expansion, IF and FOR, the prompt.
// No line holds a line end or the end mark, nothing grows past its bound, and a GOTO to a
// line's own label finds that line or one before it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/batch_script.h"
#include "command/batch_syntax.h"
#include "command/prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const command::BatchScript script = command::parse_batch_file(bytes);
  const std::vector<std::string> parameters = {"%0", "one", "%%", ""};
  const command::EnvironmentLookup lookup =
      [](std::string_view name) -> std::optional<std::string> {
    if (name.size() % 2 == 0) return std::nullopt;
    return std::string(name) + std::string(name);
  };
  for (std::size_t i = 0; i < script.lines.size(); ++i) {
    const std::string& line = script.lines[i];
    if (line.size() > command::kMaxBatchLine) std::abort();
    if (line.find_first_of("\n\x1a") != std::string::npos) std::abort();
    const command::BatchStatement statement = command::parse_batch_statement(line);
    if (statement.label) {
      std::string_view defined = line;
      while (!defined.empty() && defined.find_first_of(" \t@") == 0) defined.remove_prefix(1);
      const std::string_view label = command::label_argument(defined);
      if (auto found = command::find_label(script, label); found && *found > i) std::abort();
    }
    const std::string expanded = command::expand_batch_line(line, parameters, lookup);
    if (expanded.size() > command::kMaxBatchLine) std::abort();
    if (auto parsed = command::parse_if(expanded)) {
      if (parsed->command.size() > expanded.size()) std::abort();
    }
    if (auto parsed = command::parse_for(expanded)) {
      if (parsed->command.empty()) std::abort();
      for (const std::string& value : parsed->set) {
        command::substitute_for_variable(parsed->command, parsed->variable, value);
      }
    }
    static_cast<void>(command::batch_parameters(line));
    static_cast<void>(command::prompt_text(line, command::PromptFacts{"C:\\", {}, {}}));
  }
  return 0;
}
