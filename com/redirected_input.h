// Standard input pointed at a file or a pipe, as DOS's character functions read it: one byte a
// call, raw (no key decoding, no line editing), the end of the input as its own answer rather
// than a break. Reads of handle 0 (function 3Fh) take what a character function read ahead
// first, so a program may mix both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dos/dos_files.h"

namespace com {

class RedirectedInput {
 public:
  explicit RedirectedInput(dos::Handle handle) : handle_(handle) {}
  RedirectedInput(const RedirectedInput&) = delete;
  RedirectedInput& operator=(const RedirectedInput&) = delete;
  // What was read ahead and not taken goes back to a file, so whoever reads it next (the next
  // command of a batch file given the same input) starts where this program stopped.
  ~RedirectedInput() { give_back(); }

  // The next byte; nullopt at the end of the input.
  std::optional<std::uint8_t> read_byte();
  // Whether a byte is there to read (function 0Bh): false only at the end.
  bool byte_waiting();
  // Function 3Fh on handle 0: what was read ahead, then the input itself.
  dos::DosResult<std::size_t> read(std::span<std::uint8_t> into);

 private:
  bool fill();
  void give_back();

  dos::Handle handle_;
  std::vector<std::uint8_t> ahead_;
  std::size_t next_ = 0;
  // A pipe cannot take bytes back: from one, a byte is read at a time, so none is lost to the
  // program that reads it after this one.
  std::optional<bool> seekable_;
};

}  // namespace com
