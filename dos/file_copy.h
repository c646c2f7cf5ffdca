// The one engine every copy of the suite runs on: the check of an existing target before
// anything is written, and pouring one open file into another, inside the kernel where the host
// can (a reflink on file systems that share blocks) and piece by piece through a buffer where
// it cannot or where a filter must see the bytes. What to copy, when, and what to say about a
// failure is the callers' policy; the replacement file (replacement_file.h) places the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "dos/dos_error.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"

namespace dos {

enum class Transfer : std::uint8_t { kRead, kWrite };

// Sees every step of a copy with its size: a read (0 ends the copy) and a write of what it
// read, or a kernel copy, seen as a write. Tests and benchmarks watch copies through it.
class CopyObserver {
 public:
  virtual ~CopyObserver() = default;
  virtual void transferred(Transfer transfer, std::size_t bytes) = 0;
};

// What a filter keeps of each piece read: its first `keep` bytes; `last` ends the copy there.
struct FilteredPiece {
  std::size_t keep = 0;
  bool last = false;
};
using CopyFilter = std::function<FilteredPiece(std::span<const std::uint8_t>)>;

// Where poured bytes go when they do not go to a handle: answers how many it stored.
using ByteSink = std::function<DosResult<std::size_t>(std::span<const std::uint8_t>)>;

// Called before each piece of a copy: the caller's look for a typed break. A break ends the
// copy the way DOS ends a program at a call, by an exception the check throws; the copy lets
// it pass, and what it holds is closed or removed on the way out.
using BetweenPieces = std::function<void()>;

struct PourOptions {
  const CopyFilter* filter = nullptr;
  CopyObserver* observer = nullptr;
  // The size of a file poured from its start, as its open found it: a copy inside the kernel
  // ends once that much moved, without asking the host for more (a file growing meanwhile is
  // copied as it was when opened). Files of /proc report 0 and are poured to their end.
  std::uint64_t opened_size = 0;
  const BetweenPieces* between_pieces = nullptr;
};

// Moves what is left of `from`, to its end, into `to` at its position. A write that stores
// fewer bytes than it was given fails with kDiskFull, so a copy never ends short unnoticed.
DosStatus pour(Handle from, Handle to, const PourOptions& options = {});
// The same into a sink (the console device), always through the buffer.
DosStatus pour(Handle from, const ByteSink& to, const PourOptions& options = {});

// DOS's open-for-writing test of an existing target, the host's view of it answered: a target
// a copy may replace is a plain file (a link to one counts) that is not read-only. A folder, a
// read-only file, a FIFO, a socket or a device is kAccessDenied, found without opening any of
// them, so a copy never blocks on a FIFO nor wakes a device.
DosResult<HostFileInfo> check_target(const HostName& target);

}  // namespace dos
