// How many columns a terminal gives a character, counted as the C library of the programs
// inside counts them (wide East Asian characters and emoji two, combining marks none), so that
// a row drawn by a program that lays out UTF-8 text lands in the columns it expects.
#pragma once

namespace screen {

// 0, 1 or 2; 1 for what the library does not know.
int terminal_columns(char32_t code_point);

}  // namespace screen
