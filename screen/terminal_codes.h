// The escape sequences that show the PC's screen on a host terminal, in direct mode and in the
// console host alike: a number, the cursor placed at a screen cell, and the PC's colours.
#pragma once

#include <cstdint>
#include <string>

namespace screen::terminal_codes {

// The number's decimal digits.
void append_number(std::string& out, int value);
// The cursor to the screen's row and column, both counted from 0.
void append_move(std::string& out, int row, int col);
// The attribute spelled out in full, so that no earlier colour can linger: the PC's intensity
// bit gives the bright foreground colours, its blink bit blinks.
void append_colours(std::string& out, std::uint8_t attr);

}  // namespace screen::terminal_codes
