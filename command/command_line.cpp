// The line parser: one pass over the bytes, with quotes switching the special characters off.
// A redirection's file name runs to a blank or to the next special character, or is quoted.
#include "command/command_line.h"

namespace command {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_special(char c) { return c == '|' || c == '<' || c == '>'; }

bool blank_text(std::string_view text) {
  for (char c : text) {
    if (!is_blank(c)) return false;
  }
  return true;
}

// Reads the file name at line[i...], moving i past it; empty when there is none.
std::string file_name_at(std::string_view line, std::size_t& i) {
  while (i < line.size() && is_blank(line[i])) ++i;
  std::string name;
  bool quoted = false;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (is_blank(c) || is_special(c))) {
      break;
    } else {
      name += c;
    }
    ++i;
  }
  return name;
}

}  // namespace

std::optional<CommandLine> parse_command_line(std::string_view line) {
  CommandLine parsed;
  Stage stage;
  bool quoted = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || !is_special(c)) {
      stage.text += c;
      ++i;
      continue;
    }
    if (c == '|') {
      if (blank_text(stage.text)) return std::nullopt;
      parsed.stages.push_back(std::move(stage));
      stage = Stage{};
      ++i;
      continue;
    }
    const bool output = c == '>';
    const bool append = output && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    std::string name = file_name_at(line, i);
    if (name.empty()) return std::nullopt;
    if (output) {
      stage.redirections.output = std::move(name);
      stage.redirections.append = append;
    } else {
      stage.redirections.input = std::move(name);
    }
  }
  if (!parsed.stages.empty() && blank_text(stage.text)) return std::nullopt;
  if (!blank_text(stage.text) || stage.redirections.input || stage.redirections.output) {
    parsed.stages.push_back(std::move(stage));
  }
  return parsed;
}

}  // namespace command
