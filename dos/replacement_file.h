// A file written beside a target and put in the target's place only once it is complete, so a
// copy cut short never leaves a half-written target and never loses the old one. The file has
// no name in the target's folder until then where the host allows that; elsewhere it has a
// hidden one that says which process on which host made it, so a later run that needs such a
// name in that folder removes what processes that no longer run left behind.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/file_copy.h"

namespace dos {

// How the file waits for its place: unnamed wherever the host allows, or always under a hidden
// name (what a host without unnamed files does; tests take this way on purpose).
enum class WaitingName : std::uint8_t { kUnnamedWherePossible, kHidden };

class ReplacementFile {
 public:
  // Opens the new file for `target` (a name that may not exist yet). When it replaces an
  // existing file, `replaced` gives its permissions and owner to keep.
  static DosResult<ReplacementFile> open_beside(
      DosNames& names, const HostName& target, const std::optional<HostFileInfo>& replaced,
      WaitingName waiting = WaitingName::kUnnamedWherePossible);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Closes and removes the file unless it was put in place.
  ~ReplacementFile();

  Handle handle() const { return handle_; }
  // Adds what is left of `source` to the file (pour's rules).
  DosStatus fill_from(Handle source, const PourOptions& options = {});
  // Adds bytes; all of them, or kDiskFull.
  DosStatus write(std::span<const std::uint8_t> bytes);
  // Gives the file its modification time, closes it and renames it over the target.
  DosStatus put_in_place(DosNames& names, const std::timespec& modified);

 private:
  ReplacementFile() = default;
  void discard();

  std::string folder_;
  std::string leaf_;
  bool replacing_ = false;
  // The hidden name while the file has one; empty while it has none.
  std::string temporary_leaf_;
  std::string temporary_;
  Handle handle_ = -1;
};

// The hidden name a replacement file of this process waits under (`serial` tells apart those
// of one process), and whether a name of that form was left by a process that no longer runs
// on this host. Exposed for tests, which make leftovers of dead processes by hand.
std::string waiting_name(unsigned serial);
bool left_by_dead_process(std::string_view leaf);

}  // namespace dos
