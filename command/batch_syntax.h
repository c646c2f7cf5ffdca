// The two commands with a grammar of their own, read without I/O: IF with its three tests and
// FOR with its variable, set and command. What they run is an ordinary command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

struct IfCommand {
  enum class Test : std::uint8_t {
    kErrorLevel,  // the last exit code is at least `level` (0 to 255)
    kExist,       // a file matches `first`
    kEqual,       // `first` and `second` are the same bytes
  };
  Test test = Test::kEqual;
  bool negated = false;
  unsigned level = 0;
  std::string first;
  std::string second;
  std::string command;  // run when the test holds; may be empty
};

// The arguments after "IF"; nullopt for a syntax error (no test, "==" missing or an operand
// empty, a level that is not a number). An operand in double quotes may hold blanks and "=".
std::optional<IfCommand> parse_if(std::string_view arguments);

struct ForCommand {
  char variable = 0;              // the letter after "%" (after a batch line's "%%" became "%")
  std::vector<std::string> set;   // as written: a word with wildcards stands for the names
  std::string command;
};

// The arguments after "FOR": "%V IN (set) DO command"; nullopt for a syntax error.
std::optional<ForCommand> parse_for(std::string_view arguments);

// The command with each "%V" replaced by the value.
std::string substitute_for_variable(std::string_view command, char variable,
                                    std::string_view value);

}  // namespace command
