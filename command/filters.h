// FIND, SORT and MORE: DOS's filters, which the interpreter carries out itself. In DOS they
// were programs of its own folder (FIND.EXE, SORT.EXE, MORE.COM); here they stand where that
// folder would, ahead of PATH, so a host program of the same name along the host's PATH never
// takes their place, while a DOS program of that name in the current folder still comes
// first, as the current folder does before PATH. Each sets ERRORLEVEL as a program does.
//
// Each reads the files it is named, or else standard input: a file or a pipe as it is, the
// console a line at a time through DOS's line editor until a Ctrl-Z ends the text (Ctrl-Z and
// Enter, or the end of the input). Messages go to standard output, as the interpreter's own do.
#pragma once

#include <cstdint>
#include <string_view>

#include "command/shell.h"

namespace command {

// The filter a program name stands for: FIND, SORT or MORE, in any letter case, alone or with
// its DOS file's extension (FIND.EXE, SORT.EXE, MORE.COM); nullptr for any other name.
const Builtin* filter_named(std::string_view name);

// FIND's exit codes: a line was picked, none was, or the search could not be made whole.
inline constexpr std::uint8_t kFindPicked = 0;
inline constexpr std::uint8_t kFindNone = 1;
inline constexpr std::uint8_t kFindError = 2;

std::uint8_t command_find(Shell& shell, std::string_view arguments);
std::uint8_t command_sort(Shell& shell, std::string_view arguments);
// Pauses only when standard output is the screen: into a file or a pipe the text goes whole.
std::uint8_t command_more(Shell& shell, std::string_view arguments);

}  // namespace command
