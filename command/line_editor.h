// The prompt's line input, as DOS edits a typed line: the last line is the template (F1 and
// the Right key copy its next character, F3 the rest of it, Del skips one), Backspace takes
// back one, Esc cancels the line with a backslash and a new line, F6 types Ctrl-Z (^Z); Up and
// Down recall the lines typed before. From a file or a pipe the same keys arrive as bytes: a
// line ends at CR, LF or CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "command/shell.h"

namespace command {

class LineEditor {
 public:
  // The longest line, as DOS's input buffer holds it.
  static constexpr std::size_t kMaxLine = 127;
  static constexpr std::size_t kHistory = 32;

  // One line, echoed as typed and followed by a new line; nullopt for a Ctrl-C (the line is
  // dropped, "^C" shown) or the end of input (the shell's keyboard tells which).
  std::optional<std::string> read_line(Shell& shell);
  // The last line read had more characters than kMaxLine (typed past the bell, or a longer line
  // from a file or a pipe): it holds only the first ones and must not run.
  bool too_long() const { return too_long_; }

 private:
  void add(Shell& shell, std::string& line, std::vector<std::size_t>& widths, char c);
  void replace(Shell& shell, std::string& line, std::vector<std::size_t>& widths,
               const std::string& with);

  std::string template_;
  std::vector<std::string> history_;
  bool after_cr_ = false;  // an LF right after a CR ends no second line
  bool too_long_ = false;
};

}  // namespace command
