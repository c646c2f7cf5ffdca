// The escape sequences that show the PC's screen on a host terminal, in direct mode and in the
// console host alike: a number, the cursor placed at a screen cell, and the PC's colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/cp437.h"

namespace screen::terminal_codes {

// The number's decimal digits.
void append_number(std::string& out, int value);
// The cursor to the screen's row and column, both counted from 0.
void append_move(std::string& out, int row, int col);
// The attribute spelled out in full, so that no earlier colour can linger: the PC's intensity
// bit gives the bright foreground colours, its blink bit blinks.
void append_colours(std::string& out, std::uint8_t attr);

// The character set of the locale the user runs in, as the C library picks it (LC_ALL, then
// LC_CTYPE, then LANG; none set is the C locale): UTF-8 where its name says so, else ASCII.
cp437::Charset locale_charset();
// The same for the values of those three variables (empty for one that is unset).
cp437::Charset charset_of(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang);

}  // namespace screen::terminal_codes
