// Reading the arguments of a builtin: words (blanks, TABs, "," ";" "=" separate outside double
// quotes, which group and are dropped), switches written apart or against a name ("*.txt/w"),
// and the DOS name pieces the file commands share: wildcards, device names, the name a
// wildcard target gives a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_name.h"

namespace command {

std::vector<std::string> split_words(std::string_view arguments);

// A word with the switches at its end taken off: "/" and one of `letters` (either case), one or
// several ("/w/p"). Whatever is left is the name, which may be empty. A host path keeps its
// slashes except where its end could be one of the command's switches.
struct NameAndSwitches {
  std::string name;
  std::string switches;  // the letters, upper case, in order
};
NameAndSwitches take_switches(std::string_view word, std::string_view letters);

// A word's switches of several letters ("/A-D", "/O:N", "/-Y"): "/" and what follows up to the
// next "/", taken off the word's end while `known` takes them (it is given the text after the
// "/"). A word that starts with a switch `known` takes, or is one "/X" alone, is switches only:
// the first one `known` refuses is the answer's `unknown` ("/X", as typed), and the command
// does nothing. Any other word keeps what is left as its name, so a host path
// ("/home/user/x.txt") keeps its slashes.
struct WordSwitches {
  std::string name;
  std::vector<std::string> switches;  // without the "/", as typed, in order
  std::string unknown;
};
using SwitchTest = bool (*)(std::string_view text);
WordSwitches take_word_switches(std::string_view word, SwitchTest known);
// The message for a switch no command takes.
std::string invalid_switch(std::string_view typed);

using dos::folder_part;
using dos::has_wildcard;
using dos::name_part;
// The device a name stands for (upper case, as dos::device_named gives it): in any folder, in
// either case, with any extension or a ":".
std::optional<std::string_view> device_of(std::string_view name);
// Whether the name is the device `device` (upper case): in any folder, in either case, with
// any extension or a ":".
bool is_device(std::string_view name, std::string_view device);

// A name as DOS writes it back, in upper case; a host path (one with a "/") keeps the letter
// case it was typed in, which on the host tells names apart.
std::string dos_spelling(std::string_view name);

// The name a wildcard target gives a source name: in the name and the extension apart, "?"
// takes the source's character at its place and "*" the rest of the source's part.
std::string map_wildcard_name(std::string_view pattern, std::string_view source);

// What follows a builtin's name starts with the one character that ended the name, a blank or
// one of "," ";" "=" ("echo.", "cd.." keep theirs): without that character and the blanks
// after it, the rest of the command.
std::string_view command_text(std::string_view arguments);
// The same with the blanks at the end cut too: the argument of a command that takes one.
std::string_view argument_text(std::string_view arguments);

// Text with leading and trailing blanks and TABs cut.
std::string_view trimmed(std::string_view text);

}  // namespace command
