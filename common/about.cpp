// The questions a command tail can ask of a program and their answers, from the table the build
// makes of the manual pages.
#include "common/about.h"

#include "dos/dos_name.h"

namespace common {

const ProgramAbout* program_about(std::string_view name) {
  for (const ProgramAbout& program : suite_programs()) {
    if (program.name == name) return &program;
  }
  return nullptr;
}

Question question_in(std::string_view tail) {
  tail = tail.substr(0, tail.find('\r'));
  const std::size_t first = tail.find_first_not_of(" \t");
  if (first == std::string_view::npos) return Question::kNone;
  const std::string_view word = tail.substr(first, tail.find_last_not_of(" \t") + 1 - first);
  if (word == "--help") return Question::kUsage;
  if (word == "--version") return Question::kVersion;
  if (word == "/?") return Question::kSlashQuestion;
  return Question::kNone;
}

std::optional<std::string> answer(const ProgramAbout& program, Question question) {
  std::string text;
  switch (question) {
    case Question::kNone:
      return std::nullopt;
    case Question::kVersion:
      text.append(program.name).append(" (dosdeck) ").append(suite_version()).append("\n");
      return text;
    case Question::kSlashQuestion:
      if (!program.slash_question) return std::nullopt;
      break;
    case Question::kUsage:
      break;
  }
  // The usage's later lines stand under the first, past "Usage: ".
  text.append("Usage: ");
  for (char c : program.usage) {
    text.push_back(c);
    if (c == '\n') text.append("       ");
  }
  text.append("\n");
  text.push_back(dos::upper_ascii(program.summary.front()));
  text.append(program.summary.substr(1)).append(".\n");
  text.append("The manual page: man ").append(program.name).append("\n");
  return text;
}

}  // namespace common
