// FIND's command line, read as DOS's parser reads it: words between blanks, TABs, ",", ";"
// and "=", a quoted string taken whole.
#include "command/find_filter.h"

#include <algorithm>

#include "command/arguments.h"
#include "dos/country.h"

namespace command {

namespace {

constexpr std::string_view kSeparators = " \t,;=";

bool known_find_switch(std::string_view text) {
  return text.size() == 1 && std::string_view("VCNIvcni").find(text.front()) != std::string_view::npos;
}

void set_switch(FindOptions& options, char letter) {
  switch (dos::upper_ascii(letter)) {
    case 'V': options.invert = true; break;
    case 'C': options.count = true; break;
    case 'N': options.numbers = true; break;
    default: options.ignore_case = true; break;
  }
}

// The quoted text at the start of `rest` (which starts with its quote), "" inside for one
// quote; nullopt when it has no closing quote. `rest` moves past the closing quote.
std::optional<std::string> take_quoted(std::string_view& rest) {
  std::string text;
  std::size_t i = 1;
  for (;;) {
    const std::size_t quote = rest.find('"', i);
    if (quote == std::string_view::npos) return std::nullopt;
    text.append(rest.substr(i, quote - i));
    if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
      text.push_back('"');
      i = quote + 2;
      continue;
    }
    rest.remove_prefix(quote + 1);
    return text;
  }
}

void upper_case(std::string& text) {
  for (char& c : text) {
    c = static_cast<char>(dos::country_upper(static_cast<std::uint8_t>(c)));
  }
}

}  // namespace

FindCommand parse_find(std::string_view arguments) {
  FindCommand command;
  bool have_string = false;
  auto fail = [&command](std::string message) {
    command.error = std::move(message);
    return command;
  };
  std::string_view rest = arguments;
  for (;;) {
    const std::size_t start = rest.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    if (rest.front() == '"') {
      std::optional<std::string> quoted = take_quoted(rest);
      if (!quoted) return fail("FIND: Parameter format not correct");
      // After the string, a quoted word is a name (a host name may hold blanks).
      if (have_string) {
        command.files.push_back(std::move(*quoted));
      } else {
        command.options.text = std::move(*quoted);
        have_string = true;
      }
      // Switches may follow against the closing quote: "text"/C.
      if (!rest.empty() && rest.front() != '/' && kSeparators.find(rest.front()) == std::string_view::npos) {
        return fail("FIND: Parameter format not correct");
      }
      continue;
    }
    const std::size_t end = std::min(rest.find_first_of(kSeparators), rest.size());
    const WordSwitches taken = take_word_switches(rest.substr(0, end), known_find_switch);
    rest.remove_prefix(end);
    if (!taken.unknown.empty()) return fail(invalid_switch(taken.unknown));
    for (const std::string& letter : taken.switches) set_switch(command.options, letter.front());
    if (taken.name.empty()) continue;
    // The string comes first, and only in quotes.
    if (!have_string) return fail("FIND: Parameter format not correct");
    command.files.push_back(taken.name);
  }
  if (!have_string) return fail("Required parameter missing");
  return command;
}

std::uint64_t find_lines(const FindOptions& options, TextSource& text, const TextSink& out) {
  std::string wanted = options.text;
  if (options.ignore_case) upper_case(wanted);
  LineReader reader(text);
  std::string folded;
  std::string shown;
  std::uint64_t number = 0;
  std::uint64_t picked = 0;
  while (const std::optional<std::string_view> line = reader.next_line()) {
    ++number;
    std::string_view compared = *line;
    if (options.ignore_case) {
      folded.assign(*line);
      upper_case(folded);
      compared = folded;
    }
    const bool holds = !wanted.empty() && compared.find(wanted) != std::string_view::npos;
    if (holds == options.invert) continue;
    ++picked;
    if (options.count) continue;
    shown.clear();
    if (options.numbers) shown.append("[").append(std::to_string(number)).append("]");
    shown.append(*line).append("\r\n");
    out(shown);
  }
  return picked;
}

}  // namespace command
