// SORT: the text is kept in one string and the lines as places in it, sorted in O(n log n)
// comparisons of the bytes from the column on.
#include "command/sort_filter.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "command/arguments.h"
#include "dos/country.h"

namespace command {

namespace {

// "+n" with n a whole number from 1.
std::optional<std::size_t> column_of(std::string_view text) {
  // A "+" and at least one character after it are needed, so "+" alone is refused.
  if (text.size() < 2 || text.front() != '+') return std::nullopt;
  std::size_t column = 0;
  const char* first = text.data() + 1;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, column);
  // Text left after the digits ("+3x"), a value too large for size_t, or zero is refused.
  if (error != std::errc() || end != last || column == 0) return std::nullopt;
  return column;
}

bool known_sort_switch(std::string_view text) {
  return text == "R" || text == "r" || column_of(text).has_value();
}

// An offset into the held text rather than a view, because that string grows and may move while
// lines are still being read.
struct Line {
  std::size_t start;
  std::size_t size;
};

// Bytes are weighed as unsigned, so those above 127 are not read as negative; a line that is a
// prefix of another weighs less.
bool weighs_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return dos::collating_weight(static_cast<std::uint8_t>(x)) <
           dos::collating_weight(static_cast<std::uint8_t>(y));
  });
}

}  // namespace

SortCommand parse_sort(std::string_view arguments) {
  SortCommand command;
  for (const std::string& word : split_words(arguments)) {
    const WordSwitches taken = take_word_switches(word, known_sort_switch);
    if (!taken.unknown.empty()) {
      command.error = invalid_switch(taken.unknown);
      return command;
    }
    for (const std::string& text : taken.switches) {
      if (text == "R" || text == "r") {
        command.options.reverse = true;
      } else {
        // The switch passed known_sort_switch and is not R, so it is a column; a later /+n
        // replaces an earlier one.
        command.options.column = *column_of(text);
      }
    }
    if (taken.name.empty()) continue;
    // A second name on the line is refused.
    if (!command.file.empty()) {
      command.error = "Too many parameters";
      return command;
    }
    command.file = taken.name;
  }
  return command;
}

void sort_lines(const SortOptions& options, TextSource& text, const TextSink& out) {
  std::string all;
  std::vector<Line> lines;
  LineReader reader(text);
  while (const std::optional<std::string_view> line = reader.next_line()) {
    lines.push_back({all.size(), line->size()});
    all.append(*line);
  }
  // The view is taken only after the last append, so the text no longer moves under it.
  const std::string_view held = all;
  // parse_sort leaves column at least 1, so /+1 skips nothing and /+3 skips two bytes.
  const std::size_t skip = options.column - 1;
  auto key = [held, skip](const Line& line) {
    // With /+5, "abc" gets an empty key and sorts before every line that has a fifth byte.
    return line.size > skip ? held.substr(line.start + skip, line.size - skip) : std::string_view();
  };
  if (options.reverse) {
    // /R swaps the arguments instead of reversing the result, so lines that compare equal keep
    // their input order here too.
    std::stable_sort(lines.begin(), lines.end(),
                     [&key](const Line& a, const Line& b) { return weighs_less(key(b), key(a)); });
  } else {
    std::stable_sort(lines.begin(), lines.end(),
                     [&key](const Line& a, const Line& b) { return weighs_less(key(a), key(b)); });
  }
  // Handed on in pieces of some size rather than a call a line.
  std::string shown;
  for (const Line& line : lines) {
    shown.append(held.substr(line.start, line.size)).append("\r\n");
    // The text is handed on each time it reaches kPiece bytes, and whatever is left goes after the
    // loop.
    if (shown.size() >= LineReader::kPiece) {
      out(shown);
      shown.clear();
    }
  }
  if (!shown.empty()) out(shown);
}

}  // namespace command
