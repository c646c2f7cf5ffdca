// A program started from a host shell gets its words as argv; a DOS program gets one command
// tail. This rebuilds the tail from the words so that splitting it gives the same words back:
// a word that holds a separator, starts with a quote or is empty is quoted.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dos {

// What separates the words of a tail: blank, comma, semicolon and TAB.
constexpr bool is_tail_separator(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

// The longest tail DOS passes: 127 bytes in the program segment prefix, the last one CR.
inline constexpr std::size_t kMaxCommandTail = 126;

// Words are UTF-8 as the host gives them; the tail is code page 437, cut at kMaxCommandTail.
std::string build_command_tail(std::span<const std::string_view> words);

}  // namespace dos
