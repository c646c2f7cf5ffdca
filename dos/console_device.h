// DOS standard output as a program writes it byte by byte (function 02h). Implementations
// buffer: a write never costs a system call per byte, and flush() hands everything on.
#pragma once

#include <cstdint>
#include <span>

#include "dos/dos_error.h"

namespace dos {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual void flush() = 0;
  // Standard output (file descriptor 1) was pointed elsewhere, or back, by handle
  // duplication; the caller flushed before. The device looks again at where its bytes go.
  virtual void standard_output_changed() {}
  // kNone when every byte flushed since standard output was last pointed somewhere reached it;
  // else the DOS error of the first write it refused (kDiskFull for a full disk), after which
  // the rest was dropped. Asked after a flush. A device that cannot fail answers kNone.
  virtual DosError output_failure() const { return DosError::kNone; }
  // Whether standard output is the screen someone reads, rather than a file, a pipe or a
  // device such as NUL: whether a pause for a key there means anything, and what DOS's device
  // information (function 4400h) tells a program of it.
  virtual bool output_is_screen() const { return true; }
  // A line a program reports an error with, without its line end. Shown on the screen as
  // usual; a device whose standard error is not that screen (a log) writes it there too, so the
  // error outlives the screen it was shown on. Dropped by default.
  virtual void error_line(std::span<const std::uint8_t> line) { (void)line; }
};

}  // namespace dos
