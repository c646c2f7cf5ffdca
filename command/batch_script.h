// A batch file as the interpreter reads it, all pure functions of its bytes: one line from
// where the last one ended (LF or CR LF ends; the text ends at the first 1Ah, as TYPE and COPY
// end text), the labels, what a line asks before it runs ("@", a label line), and a line with
// its replaceable parameters (%0 to %9, %NAME%, %%) filled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command {

// The longest batch line, its line end aside, before and after its parameters are filled in.
// A longer one is refused whole, never run cut: what was cut could be its redirection.
inline constexpr std::size_t kMaxBatchLine = 1024;

// Up to `into.size()` bytes of the file from `offset`; 0 at its end, nullopt when it cannot be
// read.
using ReadAt = std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<char> into)>;

struct BatchLine {
  enum class Kind : std::uint8_t { kLine, kTooLong, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;  // kLine: the line without its line end
  // Where the next line starts: past the line end, or at the 1Ah that ends the text.
  std::uint64_t next = 0;
};

// How much one read asks for: a line within the limit, CR LF included, takes one read.
inline constexpr std::size_t kBatchReadSize = 2048;

// The line that starts at `offset`, read in pieces of `piece` bytes (a line too long is read
// to its end, never kept); nullopt when a read fails.
std::optional<BatchLine> read_batch_line(const ReadAt& read, std::uint64_t offset,
                                         std::size_t piece = kBatchReadSize);

// Whether the line holds the label (":name", blanks and "@" allowed before the colon),
// compared in either case on its first 8 characters, as DOS compares labels; the label ends
// at a blank or a separator.
bool defines_label(std::string_view line, std::string_view label);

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
// none of these is dropped, as DOS drops it. nullopt when the result would pass kMaxBatchLine.
std::optional<std::string> expand_batch_line(std::string_view line, std::span<const std::string> parameters,
                              const EnvironmentLookup& lookup);

// A batch file's parameters from the tail it was started with: words separated by blanks,
// TABs, ",", ";" and "="; double quotes group and stay in the word.
std::vector<std::string> batch_parameters(std::string_view tail);

}  // namespace command
