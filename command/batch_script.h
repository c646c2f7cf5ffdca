// A batch file as the interpreter reads it, all pure functions of its bytes: the lines (LF or
// CR LF ends; the text ends at the first 1Ah, as TYPE and COPY end text), the labels, what a
// line asks before it runs ("@", a label line), and a line with its replaceable parameters
// (%0 to %9, %NAME%, %%) filled in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command {

// The longest batch line kept; the rest of a longer line is dropped.
inline constexpr std::size_t kMaxBatchLine = 1024;

struct BatchScript {
  std::vector<std::string> lines;
};

BatchScript parse_batch_file(std::string_view bytes);

// The index of the line that holds the label (":name", blanks and "@" allowed before the
// colon), compared in either case on its first 8 characters, as DOS compares labels; the
// label ends at a blank or a separator. nullopt when no line holds it.
std::optional<std::size_t> find_label(const BatchScript& script, std::string_view label);

// The label a GOTO names: its argument less a leading ":" and what follows the first word.
std::string_view label_argument(std::string_view arguments);

struct BatchStatement {
  bool label = false;   // a ":label" line: nothing runs
  bool silent = false;  // a leading "@": the line is not echoed
  std::string command;  // the rest, leading blanks cut
};

BatchStatement parse_batch_statement(std::string_view line);

// A variable's value in the environment, nullopt when it has none.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The line with "%%" as "%", "%0" to "%9" as the parameters (`parameters[0]` is %0; past the
// end, nothing) and "%NAME%" as the variable's value (nothing when unset). A "%" that starts
// none of these is dropped, as DOS drops it. The result is at most kMaxBatchLine bytes.
std::string expand_batch_line(std::string_view line, std::span<const std::string> parameters,
                              const EnvironmentLookup& lookup);

// A batch file's parameters from the tail it was started with: words separated by blanks,
// TABs, ",", ";" and "="; double quotes group and stay in the word.
std::vector<std::string> batch_parameters(std::string_view tail);

}  // namespace command
