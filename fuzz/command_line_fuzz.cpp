// The interpreter's line parser on any bytes: no stage is ever empty where a pipe joins it, and
// no "|", "<" or ">" is left in a command's text outside double quotes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "command/command_line.h"

namespace {

void check_stage(const command::Stage& stage) {
  bool quoted = false;
  for (char c : stage.text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '|' || c == '<' || c == '>')) std::abort();
  }
  if (stage.redirections.input && stage.redirections.input->empty()) std::abort();
  if (stage.redirections.output && stage.redirections.output->empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto parsed = command::parse_command_line(line);
  if (!parsed) return 0;
  std::size_t bytes = 0;
  for (const command::Stage& stage : parsed->stages) {
    check_stage(stage);
    if (parsed->stages.size() > 1 && stage.text.find_first_not_of(" \t") == std::string::npos) {
      std::abort();
    }
    bytes += stage.text.size();
  }
  if (bytes > size) std::abort();
  return 0;
}
