/*
 * Parses the host's arguments from left to right into Options, stopping at the first one that is
 * not an option; that argument and everything after it become the command. The result is one of
 * three things: options to run with, a help or version answer returned at once, or a usage error.
 * Options that take a value consume the next argument through the value lambda, which advances the
 * shared index i.
 */
#include "console/options.h"

namespace console {

std::variant<Options, Answer, UsageError> parse_options(const std::vector<std::string>& args) {
  Options options;
  std::size_t i = 0;
  auto value = [&](const std::string& option) -> std::variant<std::string, UsageError> {
    // A value option in last place has nothing to take. For args {"--dump"}, i is 0 and i + 1
    // equals the size 1.
    if (i + 1 >= args.size()) return UsageError{"option " + option + " needs a value"};
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--" ends the options. i moves past it, so it does not become part of the command.
    if (arg == "--") {
      ++i;
      break;
    }
    // An empty argument, a plain word or a lone "-" starts the command. So "dosdeck ls -l" gives
    // the command ls -l, with -l left untouched.
    if (arg.empty() || arg[0] != '-' || arg == "-") break;
    // --help and --version answer at once, without looking at the arguments after them.
    if (arg == "--help" || arg == "-h") return Answer::kHelp;
    if (arg == "--version") return Answer::kVersion;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--attributes") {
      options.attributes = true;
    } else if (arg == "--script" || arg == "--dump" || arg == "--png" || arg == "--record") {
      auto given = value(arg);
      if (auto* error = std::get_if<UsageError>(&given)) return *error;
      std::string& target = arg == "--script" ? options.script
                            : arg == "--dump" ? options.dump
                            : arg == "--png"  ? options.png
                                              : options.record;
      target = std::get<std::string>(given);
      // An explicitly empty value is refused, because an empty string means "not given" in
      // Options.
      if (target.empty()) return UsageError{"option " + arg + " needs a value"};
    } else {
      return UsageError{"unknown option " + arg};
    }
  }
  // i is the first command argument, or args.size() when none remains, which leaves the command
  // empty.
  options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  // This is checked after the loop, so --headless may come before or after the options that need
  // it.
  if (!options.headless && (!options.script.empty() || !options.dump.empty() ||
                            options.attributes || !options.png.empty())) {
    return UsageError{"--script, --dump, --attributes and --png go with --headless"};
  }
  return options;
}

std::string usage_text() {
  return R"(Usage: dosdeck [--record FILE] [COMMAND [ARGUMENT...]]
       dosdeck --headless [--script FILE] [--dump FILE] [--attributes] [--png FILE]
               [--record FILE] [COMMAND [ARGUMENT...]]

Runs COMMAND in an 80x25 PC screen shown in this terminal (without one, the suite's command
interpreter at its DOS prompt) and ends with its exit code. At 80x25 or larger the screen is
shown whole at the top left; smaller, the part around the cursor, with a hint.

Options:
  --headless      no terminal: keys from the script, the last screen written out at the end
  --script FILE   the headless script: a file, a FIFO, or - for standard input
  --dump FILE     where the screens go (standard output when not given)
  --attributes    also write the screen's attributes, as rows of hexadecimal digits
  --png FILE      also draw the last screen as a PNG picture, as a VGA showed it
  --record FILE   write what is drawn on the terminal (headless: on one of 80x25) as an
                  asciicast v2 file that asciinema plays; keys are never recorded
  --help          this text
  --version       the version

Script words, one a line:
  keys NAME...        keys by name (Enter Escape Tab S-Tab BSpace Up Down Left Right Home
                      End PageUp PageDown Insert Delete F1-F12 C-a..C-z C-\ M-x for Alt-x) or
                      literal text
  type TEXT           the rest of the line, typed
  wait row R TEXT     until row R (from 1) holds TEXT
  wait screen TEXT    until some row holds TEXT
  wait match REGEX    until some row matches REGEX
  wait exit           until COMMAND has ended
  wait bells N        until the screen has rung N bells in all (one more fails)
  wait still SECONDS  until the screen and cursor have not changed for SECONDS
  timeout SECONDS     the bound of the waits that follow (20 at first)
  dump [attributes] [FILE]   the screen now
  png FILE            the screen now, as a PNG picture

Exit status: COMMAND's; 124 when a headless wait runs out or is rung past; 2 for a wrong
option.
)";
}

}  // namespace console
