// Command tails and the words in them. A program started from a host shell gets its words as
// argv; a DOS program gets one command tail. This rebuilds the tail from the words so that
// splitting it gives the same words back: a word that holds a separator, starts with a quote or
// is empty is quoted. And it splits a line into words where double quotes group, the one way
// the shell's commands and the host's starts read their words.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// What separates the words of a tail: blank, comma, semicolon and TAB.
constexpr bool is_tail_separator(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

// The longest tail DOS passes: 127 bytes in the program segment prefix, the last one CR.
inline constexpr std::size_t kMaxCommandTail = 126;

// Words are UTF-8 as the host gives them; the tail is code page 437, however long.
std::string whole_command_tail(std::span<const std::string_view> words);
// The same tail cut at kMaxCommandTail, as DOS passes it.
std::string build_command_tail(std::span<const std::string_view> words);

// How split_quoted_words reads a line. Outside double quotes each of `separators` ends a word
// and each of `own_words` ends one and is a word by itself; a double quote switches quoting on
// and off and starts a word, so "" is an empty word. The quotes are dropped, or kept in the
// word with `keep_quotes`.
struct WordRules {
  std::string_view separators;
  std::string_view own_words = {};
  bool keep_quotes = false;
};
std::vector<std::string> split_quoted_words(std::string_view line, const WordRules& rules);

}  // namespace dos
