// DOS's Ctrl-C checking during a program's work. The library's calls look for a typed break
// (Ctrl-C, Ctrl-Break) where DOS would: console output always, every other call while BREAK is
// on, and between the pieces of a copy, which is many calls' worth of work. A break found ends
// the program as DOS's break handling does. The looks are spaced out (dos/break_watch.h), so a
// busy program pays a clock read per call and a question to the keyboard only every so often.
#pragma once

#include "common/run.h"
#include "dos/file_copy.h"

namespace common {

// At a call other than console input and output: with BREAK on, a break typed meanwhile ends
// the program.
void check_break(Run& run);
// At console output: a break typed meanwhile ends the program, whatever BREAK says.
void check_console_break(Run& run);
// The check a copy makes between its pieces (check_break), for dos::PourOptions.
dos::BetweenPieces break_check_between_pieces(Run& run);

// DOS's break handling: "^C" and a new line on the console, then the program ends by a break.
[[noreturn]] void end_by_break(Run& run);

}  // namespace common
