// Host calls behind the DOS file services. Every call retries when a signal interrupts it, so a
// program never sees a failure that DOS could not have given it.
#include "dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

namespace {

bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Opened without blocking, so no special file can hold a program in open() where no break
// reaches it: a FIFO without a writer opens at once (and reads as empty), one without a reader
// refuses to be opened for writing. A plain file ignores the flag.
int open_flags(Access access) {
  const int mode = access == Access::kWrite ? O_WRONLY : access == Access::kReadWrite ? O_RDWR : O_RDONLY;
  return mode | O_NONBLOCK;
}

DosFailure failure_from_errno() { return DosFailure{last_dos_error()}; }

int close_quietly(Handle handle) {
  // After close fails with EINTR on Linux the descriptor is gone already; never retry.
  return close(handle);
}

HostFileInfo info_of(const struct stat& st) {
  return {st.st_dev, st.st_ino,  st.st_mode, st.st_uid,
          st.st_gid, st.st_mtim, static_cast<std::uint64_t>(st.st_size)};
}

// Checks a freshly opened file against what DOS allows; closes it when refused.
DosResult<OpenFile> admit(Handle handle, Access access, bool check_read_only) {
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    const DosFailure failure = failure_from_errno();
    close_quietly(handle);
    return failure;
  }
  if (S_ISDIR(st.st_mode) || (check_read_only && access != Access::kRead && is_read_only(st))) {
    close_quietly(handle);
    return DosFailure{DosError::kAccessDenied};
  }
  // A device or a FIFO is read and written as before, waiting for its data: only the open
  // was not to wait.
  if (!S_ISREG(st.st_mode)) {
    const int flags = fcntl(handle, F_GETFL);
    if (flags >= 0) fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
  }
  return OpenFile{handle, info_of(st)};
}

}  // namespace

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

DosResult<OpenFile> open_file(const HostName& name, Access access) {
  if (name.leaf.empty()) return DosFailure{DosError::kAccessDenied};
  const int fd = open_retrying(name.path().c_str(), open_flags(access));
  if (fd < 0) return failure_from_errno();
  return admit(fd, access, true);
}

DosResult<OpenFile> open_file(DosNames& names, const HostName& name, Access access) {
  const int folder = names.folders().steady_handle(name.folder);
  if (folder < 0 || name.leaf.empty()) return open_file(name, access);
  int fd;
  do {
    fd = openat(folder, name.leaf.c_str(), open_flags(access));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_from_errno();
  return admit(fd, access, true);
}

DosResult<Handle> open_file(DosNames& names, std::string_view dos_name, Access access) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (!name->exists) return DosFailure{DosError::kFileNotFound};
  DosResult<OpenFile> file = open_file(*name, access);
  if (!file) return DosFailure{file.error()};
  return file->handle;
}

DosResult<Handle> create_file(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  // Not O_TRUNC: a read-only file must be refused before anything of it is lost.
  if (!name->exists) names.folders().before_change(name->folder);
  const int fd = open_retrying(name->path().c_str(), O_RDWR | O_CREAT, 0666);
  if (fd < 0) return failure_from_errno();
  DosResult<OpenFile> admitted = admit(fd, Access::kReadWrite, name->exists);
  if (!admitted) return DosFailure{admitted.error()};
  if (!name->exists) {
    names.folders().added(name->folder, name->leaf);
  } else if (S_ISCHR(admitted->info.mode)) {
    // A device (a name linked to /dev/null, a terminal) has nothing to empty: it is written to
    // as it is, as a host shell's ">" does.
  } else if (ftruncate(fd, 0) != 0) {
    const DosFailure failure = failure_from_errno();
    close_quietly(fd);
    return failure;
  }
  return fd;
}

DosResult<Handle> create_new_file(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  if (name->exists) return DosFailure{DosError::kFileExists};
  names.folders().before_change(name->folder);
  const int fd = open_retrying(name->path().c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return failure_from_errno();
  DosResult<OpenFile> admitted = admit(fd, Access::kReadWrite, false);
  if (!admitted) return DosFailure{admitted.error()};
  names.folders().added(name->folder, name->leaf);
  return fd;
}

DosStatus delete_file(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  return delete_file(names, *name);
}

DosStatus delete_file(DosNames& names, const HostName& name) {
  if (!name.exists || name.leaf.empty()) return DosFailure{DosError::kFileNotFound};
  if (name.device) return DosFailure{DosError::kAccessDenied};
  const std::string path = name.path();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return failure_from_errno();
  if (S_ISDIR(st.st_mode) || is_read_only(st)) return DosFailure{DosError::kAccessDenied};
  if (unlink(path.c_str()) != 0) return failure_from_errno();
  names.folders().removed(name.folder);
  return Done{};
}

DosStatus close_handle(Handle handle) {
  if (close_quietly(handle) != 0 && errno != EINTR) return failure_from_errno();
  return Done{};
}

DosResult<std::size_t> read_handle(Handle handle, std::span<std::uint8_t> buffer) {
  ssize_t got;
  do {
    got = read(handle, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return failure_from_errno();
  return static_cast<std::size_t>(got);
}

DosResult<std::size_t> write_handle(Handle handle, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (done > 0) break;
      if (put == 0) return DosFailure{DosError::kDiskFull};
      return failure_from_errno();
    }
    done += static_cast<std::size_t>(put);
  }
  return done;
}

DosResult<std::uint64_t> seek_to_end(Handle handle) {
  const off_t position = lseek(handle, 0, SEEK_END);
  if (position < 0) return failure_from_errno();
  return static_cast<std::uint64_t>(position);
}

DosResult<std::uint64_t> seek_handle(Handle handle, std::int64_t distance, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                     : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                      : SEEK_END;
  const off_t position = lseek(handle, static_cast<off_t>(distance), whence);
  if (position < 0) return failure_from_errno();
  return static_cast<std::uint64_t>(position);
}

DosStatus truncate_at_position(Handle handle) {
  const off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0) return failure_from_errno();
  int result;
  do {
    result = ftruncate(handle, position);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return failure_from_errno();
  return Done{};
}

DosResult<FileStamp> get_stamp(Handle handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return failure_from_errno();
  return stamp_from_host(st.st_mtim.tv_sec);
}

DosStatus set_stamp(Handle handle, FileStamp stamp) {
  const std::timespec times[2] = {{0, UTIME_OMIT}, {host_from_stamp(stamp), 0}};
  if (futimens(handle, times) != 0) return failure_from_errno();
  return Done{};
}

DosResult<Handle> duplicate_handle(Handle handle) {
  const int fd = dup(handle);
  if (fd < 0) return failure_from_errno();
  return fd;
}

DosStatus force_duplicate(Handle source, Handle target) {
  int fd;
  do {
    fd = dup2(source, target);
  } while (fd < 0 && (errno == EINTR || errno == EBUSY));
  if (fd < 0) return failure_from_errno();
  return Done{};
}

DosResult<HostFileInfo> file_info(Handle handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return failure_from_errno();
  return info_of(st);
}

}  // namespace dos
