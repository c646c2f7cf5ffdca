// Every open names the file with O_NOFOLLOW, and a new file is made with O_EXCL, so a link put
// under the name between our look and our open fails the open instead of being followed. An
// existing file is opened without blocking, so a FIFO under the name cannot hold the program,
// and is checked (a plain file, ours, one name) before anything is written to it.
#include "dos/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dos {

namespace {

bool plain_file_of_ours(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// A link or another file in the way is "access denied", as DOS says of a name it may not use.
DosFailure refused_from_errno() {
  return DosFailure{errno == ELOOP || errno == EEXIST || errno == ENXIO ? DosError::kAccessDenied
                                                      : last_dos_error()};
}

DosResult<Handle> create_exclusively(DosNames& names, const HostName& name) {
  names.folders().before_change(name.folder);
  const int fd = open_retrying(name.path().c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return refused_from_errno();
  names.folders().added(name.folder, name.leaf);
  return fd;
}

}  // namespace

DosResult<Handle> create_own_file(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  const std::string path = name->path();
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!plain_file_of_ours(st)) return DosFailure{DosError::kAccessDenied};
    names.folders().before_change(name->folder);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return DosFailure{last_dos_error()};
    names.folders().removed(name->folder);
  } else if (errno != ENOENT) {
    return DosFailure{last_dos_error()};
  }
  return create_exclusively(names, *name);
}

DosResult<Handle> open_own_file_at_end(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  if (!name->exists) return create_exclusively(names, *name);
  const int fd =
      open_retrying(name->path().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused_from_errno();
  struct stat st {};
  if (fstat(fd, &st) != 0 || !plain_file_of_ours(st)) {
    close(fd);
    return DosFailure{DosError::kAccessDenied};
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || lseek(fd, 0, SEEK_END) < 0) {
    close(fd);
    return DosFailure{last_dos_error()};
  }
  return fd;
}

}  // namespace dos
