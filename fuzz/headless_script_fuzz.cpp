// Fuzz target for the headless script: each line of the input is parsed on its own, as the
// host parses a script of any origin; a `wait match` line's pattern, once taken, is run
// against the rest of the input as a screen row, so the matcher meets patterns and texts of
// every shape. Nothing may crash, and a pattern refused by the parser is refused by the
// matcher too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/script.h"
#include "console/script_pattern.h"

namespace {

// The pattern as the parser takes it from a `wait match` line: without the blanks around it and
// the CR of a line that ended in CR LF.
std::string_view as_parsed(std::string_view pattern) {
  while (!pattern.empty() && (pattern.front() == ' ' || pattern.front() == '\t')) {
    pattern.remove_prefix(1);
  }
  while (!pattern.empty() &&
         (pattern.back() == ' ' || pattern.back() == '\t' || pattern.back() == '\r')) {
    pattern.remove_suffix(1);
  }
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view first = input.substr(0, split);
  const std::string_view rest = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  for (std::string_view lines = input; !lines.empty();) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    (void)console::script::parse_line(lines.substr(0, end));
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }

  // The first line as a pattern, the rest as rows of at most a screen's width in bytes.
  const auto compiled = console::script::Pattern::compile(as_parsed(first));
  const auto parsed = console::script::parse_line(std::string("wait match ") + std::string(first));
  const bool taken = std::holds_alternative<console::script::Step>(parsed) &&
                     std::holds_alternative<console::script::WaitMatch>(std::get<console::script::Step>(parsed));
  if (const auto* pattern = std::get_if<console::script::Pattern>(&compiled)) {
    for (std::string_view rows = rest; ; ) {
      const std::size_t end = std::min(rows.find('\n'), rows.size());
      (void)pattern->search(rows.substr(0, std::min<std::size_t>(end, 320)));
      if (end >= rows.size()) break;
      rows.remove_prefix(end + 1);
    }
  } else if (taken) {
    std::abort();
  }
  return 0;
}
