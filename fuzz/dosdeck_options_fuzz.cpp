// Fuzz target for dosdeck's own command line: the input, split at NUL bytes, is the argument
// list. Whatever it is, the parse ends in options, an answer (help, version) or a usage error
// that says something; the command and its arguments are kept as given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);
  const auto parsed = console::parse_options(args);
  if (const auto* error = std::get_if<console::UsageError>(&parsed)) {
    if (error->message.empty()) std::abort();
  }
  if (const auto* options = std::get_if<console::Options>(&parsed)) {
    // The command is the arguments' tail, word for word.
    if (options->command.size() > args.size()) std::abort();
    for (std::size_t i = 0; i < options->command.size(); ++i) {
      if (options->command[i] != args[args.size() - options->command.size() + i]) std::abort();
    }
  }
  return 0;
}
