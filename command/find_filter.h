// FIND's command line and its search of one text:
//   FIND [/V] [/C] [/N] [/I] "string" [[drive:][path]filename[ ...]]
// The string stands in double quotes, two of them inside it for one; switches may stand
// anywhere, apart or against a name. The search picks the lines that hold the string (/V the
// others), in DOS's upper case with /I; an empty string is in no line, so FIND /V /C "" counts
// the lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/filter_text.h"

namespace command {

struct FindOptions {
  std::string text;
  bool invert = false;       // /V
  bool count = false;        // /C
  bool numbers = false;      // /N
  bool ignore_case = false;  // /I
};

struct FindCommand {
  FindOptions options;
  std::vector<std::string> files;  // as typed, wildcards and all; none: standard input
  std::string error;               // DOS's message when the line is not a FIND command
};

FindCommand parse_find(std::string_view arguments);

// Writes the lines picked, each with CR LF, "[n]" before it with /N (n counting every line of
// the text from 1), or nothing with /C; answers how many were picked.
std::uint64_t find_lines(const FindOptions& options, TextSource& text, const TextSink& out);

}  // namespace command
