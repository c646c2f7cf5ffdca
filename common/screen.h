// Screen output: print_text with the escape notation of program texts, in BIOS output mode
// (the library draws through the video calls and carries out cursor placing and clearing
// itself) or DOS output mode (bytes to standard output for the console driver), plus cursor
// placing and saving and restoring the whole screen.
#pragma once

#include <string>
#include <string_view>

#include "common/run.h"

namespace common {

// Escape notation: backslash "#" is ESC; two backslashes and decimal digits are the byte of
// that number modulo 256; any other backslash is itself. The text ends at its first NUL.
std::string expand_escapes(std::string_view text);

void print_text(Run& run, std::string_view text);

// Hands what DOS output and the BIOS drawing hold back to the display. Key reads, timed waits,
// file work and started programs call it first, so the user sees what is going on before it
// takes its time.
void flush_output(Run& run);

void set_bios_output(Run& run);
void set_dos_output(Run& run);
void save_output_mode(Run& run);
void restore_output_mode(Run& run);

// Cursor to a row and column counted from 1, as a cursor-placing sequence through print_text.
void locate(Run& run, std::string_view row, std::string_view column);

// All 43 x 80 cells and the cursor, through the video calls.
// For a program that draws whole screens, called before it draws: where the display does not
// show all 80 x 25 cells (direct mode on a smaller terminal), it says so in one line on standard
// error, short enough for a narrow terminal and pointing to the console host ("TOOLDECK needs
// 80x25: run dosdeck tooldeck"), and ends the program with exit code 1, drawing nothing.
// `command` is the program's command name.
void require_whole_screen(Run& run, std::string_view command);

void save_screen(Run& run);
void restore_screen(Run& run);

}  // namespace common
