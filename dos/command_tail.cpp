// Rebuilding a DOS command tail from host words, and splitting a line into words.
#include "dos/command_tail.h"

#include "screen/cp437.h"

namespace dos {

namespace {

bool needs_quotes(std::string_view word) {
  if (word.empty() || word.front() == '"' || word.front() == '\'') return true;
  for (char c : word) {
    if (is_tail_separator(c)) return true;
  }
  return false;
}

}  // namespace

std::string whole_command_tail(std::span<const std::string_view> words) {
  std::string tail;
  for (std::string_view host_word : words) {
    std::string word = screen::cp437::from_utf8(host_word);
    tail += ' ';
    if (needs_quotes(word)) {
      // A word holding both kinds of quote cannot come through whole; it is cut at the quote.
      char quote = word.find('"') == std::string::npos ? '"' : '\'';
      tail += quote;
      tail += word;
      tail += quote;
    } else {
      tail += word;
    }
  }
  return tail;
}

std::string build_command_tail(std::span<const std::string_view> words) {
  std::string tail = whole_command_tail(words);
  if (tail.size() > kMaxCommandTail) tail.resize(kMaxCommandTail);
  return tail;
}

std::vector<std::string> split_quoted_words(std::string_view line, const WordRules& rules) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  auto finish = [&] {
    if (in_word) words.push_back(std::move(word));
    word.clear();
    in_word = false;
  };
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      if (rules.keep_quotes) word += c;
    } else if (!quoted && rules.separators.find(c) != std::string_view::npos) {
      finish();
    } else if (!quoted && rules.own_words.find(c) != std::string_view::npos) {
      finish();
      words.emplace_back(1, c);
    } else {
      word += c;
      in_word = true;
    }
  }
  finish();
  return words;
}

}  // namespace dos
