// Fuzz target for the headless script: each line of the input is parsed on its own, as the
// host parses a script of any origin; a `wait match` line's pattern, once taken, is run
// against the rest of the input as a screen row, so the matcher meets patterns and texts of
// every shape. Nothing may crash, and a pattern the parser takes compiles as the parser kept
// it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "console/script.h"
#include "console/script_pattern.h"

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

  // The first line as a pattern, as the parser takes it from a `wait match` line (its blanks
  // and a CR trimmed) or, refused there, as it stands; the rest as rows of at most a screen's
  // width in bytes.
  const auto parsed = console::script::parse_line(std::string("wait match ") + std::string(first));
  const auto* step = std::get_if<console::script::Step>(&parsed);
  const auto* taken = step != nullptr ? std::get_if<console::script::WaitMatch>(step) : nullptr;
  const auto compiled =
      console::script::Pattern::compile(taken != nullptr ? std::string_view(taken->pattern) : first);
  if (const auto* pattern = std::get_if<console::script::Pattern>(&compiled)) {
    for (std::string_view rows = rest; ; ) {
      const std::size_t end = std::min(rows.find('\n'), rows.size());
      (void)pattern->search(rows.substr(0, std::min<std::size_t>(end, 320)));
      if (end >= rows.size()) break;
      rows.remove_prefix(end + 1);
    }
  } else if (taken != nullptr) {
    std::abort();
  }
  return 0;
}
