// What a program of the suite says of itself when asked from the command line: `--help` (and,
// for the command interpreter, `/?`) prints its usage, `--version` the suite's version. Asked
// means a command tail of that one word and no other, whether it came from a host shell's argv
// or from a parent inside the suite; with other words beside it the word is an ordinary
// parameter of the program. The usage is its manual page's SYNOPSIS, made by the build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common {

struct ProgramAbout {
  std::string_view name;     // the file's name, as the manual page is named
  std::string_view usage;    // the SYNOPSIS's lines, without "Usage: "
  std::string_view summary;  // the NAME line's words after the dash
  bool slash_question;       // the SYNOPSIS lists "/?" too, as DOS's COMMAND takes it
};

// Every program with a manual page in section 1; made by the build.
std::span<const ProgramAbout> suite_programs();
// The project's version; made by the build.
std::string_view suite_version();

// The program named so; nullptr for a name with no manual page.
const ProgramAbout* program_about(std::string_view name);

// `--help`, `--version`, and `/?` (the usage too, for a program whose SYNOPSIS lists it).
enum class Question : std::uint8_t { kNone, kUsage, kVersion, kSlashQuestion };

// The question a command tail asks: its one word, blanks and TABs around it aside, up to the CR
// that ends a tail.
Question question_in(std::string_view tail);

// The answer, lines ended by LF: "Usage: " and the usage, the summary, and where the manual is;
// or the program's name, "(dosdeck)" and the version. Nothing where the program does not take
// the question (`/?` but for the interpreter): the word is then a parameter like any other.
std::optional<std::string> answer(const ProgramAbout& program, Question question);

}  // namespace common
