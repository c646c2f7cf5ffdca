// FIND's and SORT's command lines and the three filters on any text: the input's first line is
// a command line, parsed both ways; the rest is the text, read in pieces whose sizes come from
// the input too. Whatever the bytes: a parse gives a command or one of DOS's messages; FIND
// picks no more lines than the text has and shows what it picked; SORT gives back every line,
// in collating order; MORE shows every byte of the text's lines and pauses no more often than
// a screenful's rows allow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command/filter_text.h"
#include "command/find_filter.h"
#include "command/more_filter.h"
#include "command/sort_filter.h"
#include "dos/country.h"

namespace {

// Hands the text over in pieces of 1 to 16 bytes, by the text's own bytes.
class Pieces final : public command::TextSource {
 public:
  explicit Pieces(std::string_view text) : text_(text) {}
  std::size_t read(std::span<char> into) override {
    if (text_.empty()) return 0;
    const std::size_t n =
        std::min({into.size(), text_.size(), std::size_t{1} + (static_cast<std::uint8_t>(text_[0]) & 15u)});
    std::copy_n(text_.begin(), n, into.begin());
    text_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view text_;
};

std::vector<std::string> lines_of(std::string_view text) {
  Pieces source(text);
  command::LineReader reader(source);
  std::vector<std::string> lines;
  while (const auto line = reader.next_line()) lines.emplace_back(*line);
  return lines;
}

// Splits what a filter wrote at its CR LFs; every piece must end with one.
std::vector<std::string> shown_lines(const std::string& shown) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < shown.size()) {
    const std::size_t end = shown.find("\r\n", start);
    if (end == std::string::npos) std::abort();
    lines.push_back(shown.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool weighs_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return dos::collating_weight(static_cast<std::uint8_t>(x)) <
           dos::collating_weight(static_cast<std::uint8_t>(y));
  });
}

class CountedWait final : public command::PageWait {
 public:
  bool wait_for_key() override { return ++waits < 1000; }
  int waits = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t feed = std::min(input.find('\n'), input.size());
  const std::string_view arguments = input.substr(0, feed);
  const std::string_view text = input.substr(std::min(feed + 1, input.size()));
  const std::vector<std::string> lines = lines_of(text);

  const command::FindCommand find = command::parse_find(arguments);
  if (!find.error.empty() && !find.error.starts_with("FIND: Parameter format not correct") &&
      !find.error.starts_with("Required parameter missing") &&
      !find.error.starts_with("Invalid switch - /")) {
    std::abort();
  }
  if (find.error.empty()) {
    std::string shown;
    Pieces source(text);
    const std::uint64_t picked = command::find_lines(
        find.options, source, [&shown](std::string_view piece) { shown.append(piece); });
    if (picked > lines.size()) std::abort();
    const std::size_t lines_shown = shown_lines(shown).size();
    if (find.options.count ? lines_shown != 0 : lines_shown != picked) std::abort();
  }

  const command::SortCommand sort = command::parse_sort(arguments);
  if (sort.error.empty()) {
    if (sort.options.column == 0) std::abort();
    std::string shown;
    Pieces source(text);
    command::sort_lines(sort.options, source, [&shown](std::string_view piece) { shown.append(piece); });
    std::vector<std::string> sorted = shown_lines(shown);
    const std::size_t skip = std::min<std::size_t>(sort.options.column - 1, 1u << 20);
    auto key = [skip](const std::string& line) {
      return line.size() > skip ? std::string_view(line).substr(skip) : std::string_view();
    };
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const bool out_of_order = sort.options.reverse ? weighs_less(key(sorted[i - 1]), key(sorted[i]))
                                                     : weighs_less(key(sorted[i]), key(sorted[i - 1]));
      if (out_of_order) std::abort();
    }
    std::vector<std::string> given = lines;
    std::sort(given.begin(), given.end());
    std::sort(sorted.begin(), sorted.end());
    if (given != sorted) std::abort();
  }

  std::string shown;
  CountedWait wait;
  const command::TextSink out = [&shown](std::string_view piece) { shown.append(piece); };
  command::Pager pager(command::ScreenSize{25, 80}, out, wait);
  Pieces source(text);
  pager.show(source);
  std::size_t rows = 0;
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    bytes += line.size();
    rows += 1 + line.size();  // at most: TABs and wraps never take more than a row a byte
  }
  if (static_cast<std::size_t>(wait.waits) > rows / 24) std::abort();
  if (shown.size() < bytes) std::abort();
  return 0;
}
