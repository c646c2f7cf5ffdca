// The handles a program may use: the standard ones (until it closes them; the host's own
// descriptors are never closed for it), the files it opened or duplicated, which are closed
// when it ends, and the files its parent had open when it started it, which it may use and
// close for itself while they stay open for the parent. A copy of a standard handle (function
// 45h) stands for that standard handle, so what is written to it goes where the program's
// standard output goes. A handle forced onto a standard one (46h) replaces the host's
// descriptor until the program that forced it ends; the descriptor before comes back then.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "dos/dos_files.h"

namespace com {

class ComHandles {
 public:
  static constexpr std::size_t kMaxOpen = 20;  // DOS's handle table per program

  struct Owned {
    dos::Handle handle;
    std::optional<dos::Handle> standard;
    bool written = false;
    // The parent's: closing it here leaves it open for the parent.
    bool inherited = false;
  };
  // A parent's table while its child runs.
  struct Saved {
    std::array<bool, 3> standard_open{};
    std::array<dos::Handle, 3> saved_standard{};
    std::vector<Owned> owned;
  };

  ComHandles() = default;
  ComHandles(const ComHandles&) = delete;
  ComHandles& operator=(const ComHandles&) = delete;
  ~ComHandles() { close_all(); }

  static bool is_standard(dos::Handle handle) { return handle >= 0 && handle <= 2; }
  bool is_open(dos::Handle handle) const;
  bool full() const;
  // The standard handle (0, 1 or 2) an open handle stands for; nothing for a file.
  std::optional<dos::Handle> standard_of(dos::Handle handle) const;
  // Whether a standard handle still leads to the host's own descriptor (no force was made).
  bool host_standard(dos::Handle handle) const;
  // Takes a handle the program opened; `standard` when it is a copy of a standard handle.
  void adopt(dos::Handle handle, std::optional<dos::Handle> standard = std::nullopt);
  // Function 45h: a new handle for the same file.
  dos::DosResult<dos::Handle> duplicate(dos::Handle handle);
  // Function 46h: `target` becomes `source` too, closed first if it was open. A target is a
  // standard handle, one of the program's own, or a number of its table the host does not
  // use; a parent's file cannot be replaced under it.
  dos::DosStatus force(dos::Handle source, dos::Handle target);
  // Written since it was opened (device information bit 6 is clear then).
  void note_written(dos::Handle handle);
  bool written(dos::Handle handle) const;
  dos::DosStatus close(dos::Handle handle);
  void close_all();
  // The child starts with every handle open here; answers the parent's table.
  Saved start_child();
  // The child's own files closed and its forced standard handles put back, the parent's
  // table back.
  void end_child(Saved parent);

 private:
  Owned* owned(dos::Handle handle);
  const Owned* owned(dos::Handle handle) const;
  void close_own();

  std::array<bool, 3> standard_open_{true, true, true};
  // The descriptor a force replaced on a standard handle, kept to be put back.
  std::array<dos::Handle, 3> saved_standard_{-1, -1, -1};
  std::vector<Owned> owned_;
};

}  // namespace com
