// TextLines: the BIOS teletype's text as plain lines, for a program with no terminal at all (run
// from cron, or detached from any terminal): what it would have shown goes to standard error,
// so that a log keeps its usage and error lines. Glyphs in UTF-8, a line end for each line feed
// and each move to another row, trailing blanks dropped; no cursor moves, no colours. What a
// program drew by placing the cursor comes as whole rows of the screen (add_row). The same lines
// go to a terminal that takes no cursor codes (TERM=dumb), each ended by CR LF there, as the
// terminal may be in raw mode for the keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/cp437.h"

namespace host {

class TextLines {
 public:
  // `fd` is standard error (2); tests pass a descriptor of their own.
  explicit TextLines(int fd = 2, screen::cp437::Charset charset = screen::cp437::Charset::kUtf8);
  ~TextLines() {
    end_line();
    flush();
  }
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  void teletype(std::uint8_t ch);
  // The cursor went to another row, or the screen was cleared: a line in progress ends. It is
  // written at the next flush.
  void end_line();
  // One row of a drawing, as the screen shows it (UTF-8, its trailing blanks dropped by the
  // caller), after any line in progress; the row is the line in progress then.
  void add_row(std::string_view row);
  // Hands out what is written so far; a line in progress goes on where it stopped.
  void flush();

 private:
  void write_out(std::string_view bytes);

  int fd_;
  screen::cp437::Charset charset_;
  std::string_view line_end_;
  std::string out_;
  std::size_t blanks_ = 0;  // held back until something follows them on the line
  bool line_open_ = false;  // some of the line is in out_ or already written
  bool output_broken_ = false;
};

}  // namespace host
