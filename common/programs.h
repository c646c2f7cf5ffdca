// The process services of the common library: environment look-up, starting a program through
// the command interpreter or by name along PATH, and DOS's Ctrl-C checking. A start's outcome
// reaches the program as its last exit code (the exit word); a start that fails is not reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run.h"
#include "dos/command_tail.h"
#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/programs.h"
#include "dos/search_path.h"

namespace common {

// The longest command tail a program can be given, without its CR.
inline constexpr std::size_t kMaxCommandTail = dos::kMaxCommandTail;

// The value of an environment variable in code page 437, its name compared with only a to z
// folded; nullopt when there is none (a name that is empty or holds "=" names none).
std::optional<std::string> env_lookup(Run& run, std::string_view name);

// Starts the command interpreter named by COMSPEC with the tail (up to its CR) and the file
// control blocks as they stand; last exit code := the exit word.
void run_command(Run& run, std::string_view tail);

// Starts the program `name` with the tail (trailing blanks cut): the name as given, then in each
// PATH folder; a name without an extension as .com, then .exe; a .BAT never. Then a host
// executable of exactly that name, where the interpreter would find one (along PATH, then the
// suite's folder), is started with the tail as its words; COMMAND is the command interpreter
// (command_interpreter), given the tail as its command line. When nothing starts, the command
// interpreter gets "/C ", the name, a blank and the tail, with the tail's "|", "<" and ">"
// quoted so that they never pipe or redirect. Last exit code := the exit word.
void run_program(Run& run, std::string_view name, std::string_view tail);

// Whether `name` (any letter case) is one of the interpreter's internal commands, which come
// before any program of that name.
bool is_internal_command(std::string_view name);

// "ON" (any letter case) turns DOS's Ctrl-C checking on, "OFF" off; nothing is printed.
void set_break(Run& run, std::string_view text);
// The DOS call itself (function 3301h).
void set_break_checking(Run& run, bool on);

// What the suite's own command interpreter shares with these operations.

// A file control block from one word of a tail: drive letter, up to 8 and 3 characters of name
// and extension, letters a to z upper case, wildcards as typed.
dos::FileControlBlock file_control_block(std::string_view word);
// Both blocks from the first two blank-separated words of a tail.
void fill_file_control_blocks(std::string_view tail, dos::FileControlBlock& first,
                              dos::FileControlBlock& second);

// PATH's folders in order, read as the host reads them for its programs (dos/search_path.h).
using dos::path_folders;

// The program file of the interpreter COMSPEC names: its value up to the first blank (and, when
// that names no file, up to its first "/", a switch written against the name); our own
// `command` when COMSPEC is unset or empty.
dos::DosResult<dos::HostName> command_interpreter(Run& run);

}  // namespace common
