// IF and FOR read as DOS reads them: a word ends at a blank (and, in a comparison, at "="),
// except between double quotes, which stay in the word; key words in either case.
#include "command/batch_syntax.h"

#include "common/text.h"

namespace command {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// Takes the key word (upper case) when the text starts with it and a blank follows.
bool take_keyword(std::string_view& text, std::string_view keyword) {
  if (text.size() <= keyword.size() || !is_blank(text[keyword.size()]) ||
      !common::text_equal_nocase(text.substr(0, keyword.size()), keyword)) {
    return false;
  }
  text = skip_blanks(text.substr(keyword.size()));
  return true;
}

std::string_view take_word(std::string_view& text, bool equals_ends) {
  std::size_t end = 0;
  bool quoted = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (is_blank(c) || (equals_ends && c == '='))) {
      break;
    }
  }
  const std::string_view word = text.substr(0, end);
  text = skip_blanks(text.substr(end));
  return word;
}

std::optional<unsigned> level_number(std::string_view word) {
  if (word.empty() || word.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<IfCommand> parse_if(std::string_view arguments) {
  IfCommand parsed;
  std::string_view text = skip_blanks(arguments);
  if (take_keyword(text, "NOT")) parsed.negated = true;
  if (take_keyword(text, "ERRORLEVEL")) {
    const std::optional<unsigned> level = level_number(take_word(text, false));
    if (!level) return std::nullopt;
    parsed.test = IfCommand::Test::kErrorLevel;
    // An exit code is a byte: DOS compares the level's low byte, so 256 stands for 0.
    parsed.level = *level & 0xFFU;
  } else if (take_keyword(text, "EXIST")) {
    parsed.test = IfCommand::Test::kExist;
    parsed.first = std::string(take_word(text, false));
    if (parsed.first.empty()) return std::nullopt;
  } else {
    parsed.test = IfCommand::Test::kEqual;
    parsed.first = std::string(take_word(text, true));
    // A parameter that is not there leaves an operand empty ("IF ==X"): DOS refuses the
    // line rather than compare nothing, which is why batch files quote both sides.
    if (parsed.first.empty()) return std::nullopt;
    if (text.size() < 2 || text[0] != '=' || text[1] != '=') return std::nullopt;
    text.remove_prefix(2);
    while (!text.empty() && (is_blank(text.front()) || text.front() == '=')) text.remove_prefix(1);
    parsed.second = std::string(take_word(text, true));
    if (parsed.second.empty()) return std::nullopt;
  }
  parsed.command = std::string(text);
  return parsed;
}

std::optional<ForCommand> parse_for(std::string_view arguments) {
  ForCommand parsed;
  std::string_view text = skip_blanks(arguments);
  if (text.size() < 2 || text[0] != '%' || is_blank(text[1]) || text[1] == '%') {
    return std::nullopt;
  }
  parsed.variable = text[1];
  text = skip_blanks(text.substr(2));
  if (text.size() < 2 || !common::text_equal_nocase(text.substr(0, 2), "IN")) return std::nullopt;
  text = skip_blanks(text.substr(2));
  if (text.empty() || text.front() != '(') return std::nullopt;
  const std::size_t close = text.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string word;
  for (char c : text.substr(1, close - 1)) {
    if (is_separator(c)) {
      if (!word.empty()) parsed.set.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) parsed.set.push_back(word);
  text = skip_blanks(text.substr(close + 1));
  if (!take_keyword(text, "DO") || text.empty()) return std::nullopt;
  parsed.command = std::string(text);
  return parsed;
}

std::string substitute_for_variable(std::string_view command, char variable,
                                    std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
      out += value;
      ++i;
    } else {
      out += command[i];
    }
  }
  return out;
}

}  // namespace command
