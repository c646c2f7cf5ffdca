// A standard handle pointed at another file for the length of a scope, as a redirection or a
// capture does, and given back when the scope ends however it ends. Standard output moves only
// with the console device told: what it holds back goes out first, and it looks again at where
// its bytes go after each move.
#pragma once

#include "dos/console_device.h"
#include "dos/dos_files.h"

namespace dos {

class RedirectedHandle {
 public:
  // Points `standard` at the file of `to` (which the caller still owns and may close).
  RedirectedHandle(ConsoleDevice& console, Handle standard, Handle to);
  ~RedirectedHandle();
  RedirectedHandle(const RedirectedHandle&) = delete;
  RedirectedHandle& operator=(const RedirectedHandle&) = delete;

  // Whether the host pointed the handle; when it refused, output stays where it was.
  const DosStatus& pointed() const { return pointed_; }

 private:
  void tell_console_before();
  void tell_console_after();

  ConsoleDevice& console_;
  Handle standard_;
  // The handle's old file, kept open under another number; -1 when it was closed before.
  Handle kept_ = -1;
  DosStatus pointed_ = Done{};
};

// Opens a file to add to it, positioned at its end; a missing file is created.
DosResult<Handle> open_to_append(DosNames& names, std::string_view dos_name);

}  // namespace dos
