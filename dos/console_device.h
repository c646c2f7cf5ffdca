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
  // Whether standard output reaches a display (a terminal, the console host's screen) rather
  // than a file or a pipe, as DOS's device information (function 4400h) tells a program.
  virtual bool is_display() const { return true; }
  // A line a program reports an error with, without its line end. Shown on the screen as
  // usual; a device whose standard error is not that screen (a log) writes it there too, so the
  // error outlives the screen it was shown on. Dropped by default.
  virtual void error_line(std::span<const std::uint8_t> line) { (void)line; }
};

}  // namespace dos
