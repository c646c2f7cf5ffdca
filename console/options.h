// The console host's command line: its own options, then the command and its arguments,
// which are the command's whatever they look like.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace console {

struct Options {
  bool headless = false;
  std::string script;  // empty: none; "-": standard input
  std::string dump;    // empty: standard output
  bool attributes = false;
  std::string png;     // empty: none; else the last screen as a picture (headless)
  std::string record;  // empty: none; else what is drawn, as an asciicast file
  std::vector<std::string> command;  // empty: the suite's interpreter
};

enum class Answer { kHelp, kVersion };

struct UsageError {
  std::string message;
};

std::variant<Options, Answer, UsageError> parse_options(const std::vector<std::string>& args);

// The text --help prints.
std::string usage_text();

}  // namespace console
