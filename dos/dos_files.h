// The DOS file services on the host: open, create, read, write, close, delete, the file's date
// and time, handle duplication, each answering with a value or a DOS error code. DOS handle N
// is file descriptor N, so duplicating handle 1 points standard output as DOS would. A file
// without write permission is read-only to DOS even for the superuser.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"

namespace dos {

using Handle = int;
inline constexpr Handle kStandardInput = 0;
inline constexpr Handle kStandardOutput = 1;

// The access codes of function 3Dh.
enum class Access : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// Function 3Dh. Folders, and read-only files asked for writing, are refused (kAccessDenied).
DosResult<Handle> open_file(DosNames& names, std::string_view dos_name, Access access);

// Function 3Ch: a new ordinary file, or an existing one emptied (never a read-only one); an
// existing character device is opened as it is.
DosResult<Handle> create_file(DosNames& names, std::string_view dos_name);
// Function 5Bh: a new ordinary file, or kFileExists when the name is taken.
DosResult<Handle> create_new_file(DosNames& names, std::string_view dos_name);
// Function 41h.
DosStatus delete_file(DosNames& names, std::string_view dos_name);
// The same for a file its host name names (a search's match).
DosStatus delete_file(DosNames& names, const HostName& name);
// Function 3Eh.
DosStatus close_handle(Handle handle);

// Function 3Fh: fewer bytes than asked at the end of a file (or when a pipe has no more yet);
// none at its end.
DosResult<std::size_t> read_handle(Handle handle, std::span<std::uint8_t> buffer);
// Function 40h: writes everything unless the host stops it part-way; then it answers with the
// bytes that were written, fewer than asked, as DOS does when the disk is full.
DosResult<std::size_t> write_handle(Handle handle, std::span<const std::uint8_t> bytes);
// Function 4202h with distance 0: the new position, the file's size.
DosResult<std::uint64_t> seek_to_end(Handle handle);

// The origins of function 42h, in the order of its AL codes.
enum class SeekOrigin : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };
// Function 42h: the new position, counted from the start of the file.
DosResult<std::uint64_t> seek_handle(Handle handle, std::int64_t distance, SeekOrigin origin);
// Function 40h asked to write no bytes: the file ends at its current position.
DosStatus truncate_at_position(Handle handle);

// Functions 5700h and 5701h.
DosResult<FileStamp> get_stamp(Handle handle);
DosStatus set_stamp(Handle handle, FileStamp stamp);

// Functions 45h and 46h.
DosResult<Handle> duplicate_handle(Handle handle);
DosStatus force_duplicate(Handle source, Handle target);

// What the host knows of an open file beyond DOS's view: which file it is, its exact
// modification time, and its owner and permissions.
struct HostFileInfo {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::timespec modified{};
  std::uint64_t size = 0;

  bool same_file(const HostFileInfo& other) const {
    return device == other.device && inode == other.inode;
  }
};
DosResult<HostFileInfo> file_info(Handle handle);

// Function 3Dh on a resolved name, answering with what the host knows of the file as well.
struct OpenFile {
  Handle handle;
  HostFileInfo info;
};
DosResult<OpenFile> open_file(const HostName& name, Access access);
// The same, opened from its folder's handle during a steady stretch of `names` (many files of
// one folder, each opened by its own name rather than its whole path again).
DosResult<OpenFile> open_file(DosNames& names, const HostName& name, Access access);

// The host's open, tried again when a signal interrupts it: a descriptor, or -1 with errno set.
// For the services here and the replacement file; programs use the DOS calls above.
int open_retrying(const char* path, int flags, mode_t mode = 0);

}  // namespace dos
