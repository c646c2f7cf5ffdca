// A batch file under way, read as DOS reads it: one line at a time from the byte where the last
// one ended, the file opened afresh by its name for each, so a batch file of any size runs to
// its end in little memory, one that grows or is rewritten while it runs is read on from that
// byte, and one deleted meanwhile is missing at its next line. GOTO reads it from its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/batch_script.h"
#include "dos/dos_path.h"

namespace command {

class BatchFile {
 public:
  explicit BatchFile(dos::HostName file) : file_(std::move(file)) {}

  // The next line, and the reader past it; nullopt when the file cannot be opened or read
  // ("Batch file missing").
  std::optional<BatchLine> next_line();
  // Goes on after the first line that holds the label: true when one does, false when none
  // does (the reader stays where it was), nullopt when the file cannot be read.
  std::optional<bool> go_to(std::string_view label);

  // The number of the line last read, counted from 1 (after a GOTO, the label's).
  std::size_t line_number() const { return line_number_; }

 private:
  dos::HostName file_;
  std::uint64_t offset_ = 0;
  std::size_t line_number_ = 0;
};

}  // namespace command
