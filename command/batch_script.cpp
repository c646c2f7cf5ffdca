// Batch file lines, labels and parameter expansion: no I/O, so any bytes can be fed in.
#include "command/batch_script.h"

#include "common/text.h"
#include "dos/command_tail.h"

namespace command {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr std::string_view kSeparators = " \t,;=";

bool is_separator(char c) { return kSeparators.find(c) != std::string_view::npos; }
bool ends_label(char c) { return is_separator(c) || c == '+' || c == '|' || c == '<' || c == '>'; }

constexpr std::size_t kLabelLength = 8;

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// The label a ":" line defines, or an empty view.
std::string_view label_of_line(std::string_view line) {
  line = skip_blanks(line);
  while (!line.empty() && (line.front() == '@' || is_blank(line.front()))) line.remove_prefix(1);
  if (line.empty() || line.front() != ':') return {};
  line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !ends_label(line[end])) ++end;
  return line.substr(0, end);
}

bool same_label(std::string_view a, std::string_view b) {
  return common::text_equal_nocase(a.substr(0, kLabelLength), b.substr(0, kLabelLength));
}

}  // namespace

BatchScript parse_batch_file(std::string_view bytes) {
  BatchScript script;
  const std::size_t end_mark = bytes.find('\x1a');
  if (end_mark != std::string_view::npos) bytes = bytes.substr(0, end_mark);
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view line = bytes.substr(0, newline);
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    script.lines.emplace_back(line.substr(0, kMaxBatchLine));
  }
  return script;
}

std::optional<std::size_t> find_label(const BatchScript& script, std::string_view label) {
  if (label.empty()) return std::nullopt;
  for (std::size_t i = 0; i < script.lines.size(); ++i) {
    const std::string_view defined = label_of_line(script.lines[i]);
    if (!defined.empty() && same_label(defined, label)) return i;
  }
  return std::nullopt;
}

std::string_view label_argument(std::string_view arguments) {
  while (!arguments.empty() && is_separator(arguments.front())) arguments.remove_prefix(1);
  if (!arguments.empty() && arguments.front() == ':') arguments.remove_prefix(1);
  std::size_t end = 0;
  while (end < arguments.size() && !ends_label(arguments[end])) ++end;
  return arguments.substr(0, end);
}

BatchStatement parse_batch_statement(std::string_view line) {
  BatchStatement statement;
  line = skip_blanks(line);
  while (!line.empty() && line.front() == '@') {
    statement.silent = true;
    line = skip_blanks(line.substr(1));
  }
  statement.label = !line.empty() && line.front() == ':';
  if (!statement.label) statement.command = std::string(line);
  return statement;
}

std::string expand_batch_line(std::string_view line, std::span<const std::string> parameters,
                              const EnvironmentLookup& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size() && out.size() < kMaxBatchLine) {
    const char c = line[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone "%" at the end is dropped
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      i += 2;
    } else if (next >= '0' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '0');
      if (index < parameters.size()) out += parameters[index];
      i += 2;
    } else {
      const std::size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) {
        ++i;  // no closing "%": the "%" alone goes
        continue;
      }
      const std::string_view name = line.substr(i + 1, close - i - 1);
      if (lookup) {
        if (std::optional<std::string> value = lookup(name)) out += *value;
      }
      i = close + 1;
    }
  }
  if (out.size() > kMaxBatchLine) out.resize(kMaxBatchLine);
  return out;
}

std::vector<std::string> batch_parameters(std::string_view tail) {
  return dos::split_quoted_words(tail, {kSeparators, {}, true});
}

}  // namespace command
