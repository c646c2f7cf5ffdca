// Host calls behind the DOS file services. Every call retries when a signal interrupts it, so a
// program never sees a failure that DOS could not have given it.
#include "dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

namespace dos {

namespace {

bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

int open_flags(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kWrite:
      return O_WRONLY;
    case Access::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

DosFailure failure_from_errno() { return DosFailure{last_dos_error()}; }

int close_quietly(Handle handle) {
  // After close fails with EINTR on Linux the descriptor is gone already; never retry.
  return close(handle);
}

HostFileInfo info_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid, st.st_mtim};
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
  return OpenFile{handle, info_of(st)};
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

DosResult<OpenFile> open_file(const HostName& name, Access access) {
  if (name.leaf.empty()) return DosFailure{DosError::kAccessDenied};
  const int fd = open_retrying(name.path().c_str(), open_flags(access));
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
  } else if (ftruncate(fd, 0) != 0) {
    const DosFailure failure = failure_from_errno();
    close_quietly(fd);
    return failure;
  }
  return fd;
}

DosStatus delete_file(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (!name->exists || name->leaf.empty()) return DosFailure{DosError::kFileNotFound};
  const std::string path = name->path();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return failure_from_errno();
  if (S_ISDIR(st.st_mode) || is_read_only(st)) return DosFailure{DosError::kAccessDenied};
  if (unlink(path.c_str()) != 0) return failure_from_errno();
  names.folders().removed(name->folder);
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

namespace {

// Unnamed files need /proc/self/fd to be given a name later; without it a named one is used.
bool unnamed_files_can_be_named() {
  static const bool usable = access("/proc/self/fd", X_OK) == 0;
  return usable;
}

std::string temporary_leaf() {
  static unsigned serial = 0;
  return ".dosdeck-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";
}

// Finds a new hidden name in `folder` and has `make` create the file under it (true when it
// did); answers the name. Only a name already taken is tried again.
template <typename Make>
DosResult<std::string> new_hidden_name(const std::string& folder, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = temporary_leaf();
    if (make(join_host_path(folder, leaf))) return leaf;
    if (errno != EEXIST) break;
  }
  return failure_from_errno();
}

}  // namespace

DosResult<ReplacementFile> ReplacementFile::open_beside(
    DosNames& names, const HostName& target, const std::optional<HostFileInfo>& replaced) {
  ReplacementFile file;
  file.folder_ = target.folder;
  file.leaf_ = target.leaf;
  file.replacing_ = target.exists;
  if (target.exists) {
    // A link is followed: the file it names is the one replaced, the link stays.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(target.path().c_str(), nullptr),
                                                     &std::free);
    if (!real) return failure_from_errno();
    const std::string path(real.get());
    const std::size_t slash = path.rfind('/');
    file.folder_ = slash == 0 ? "/" : path.substr(0, slash);
    file.leaf_ = path.substr(slash + 1);
  }
  // An unnamed file in the folder first: a process killed part-way leaves nothing behind.
  if (unnamed_files_can_be_named()) {
    file.handle_ = open_retrying(file.folder_.c_str(), O_TMPFILE | O_WRONLY, 0666);
  }
  if (file.handle_ < 0) {
    names.folders().before_change(file.folder_);
    DosResult<std::string> leaf = new_hidden_name(file.folder_, [&](const std::string& path) {
      file.handle_ = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      return file.handle_ >= 0;
    });
    if (!leaf) return DosFailure{leaf.error()};
    file.temporary_leaf_ = std::move(*leaf);
    file.temporary_ = join_host_path(file.folder_, file.temporary_leaf_);
    names.folders().added(file.folder_, file.temporary_leaf_);
  }
  if (replaced) {
    // The old file's owner and permissions stay with its name; where the host does not allow
    // giving them, the new file keeps its own.
    if (replaced->owner != geteuid() || replaced->group != getegid()) {
      [[maybe_unused]] const int ignored = fchown(file.handle_, replaced->owner, replaced->group);
    }
    [[maybe_unused]] const int ignored = fchmod(file.handle_, replaced->mode & 0777);
  }
  return file;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      leaf_(std::move(other.leaf_)),
      replacing_(other.replacing_),
      temporary_leaf_(std::move(other.temporary_leaf_)),
      temporary_(std::exchange(other.temporary_, {})),
      handle_(std::exchange(other.handle_, -1)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    folder_ = std::move(other.folder_);
    leaf_ = std::move(other.leaf_);
    replacing_ = other.replacing_;
    temporary_leaf_ = std::move(other.temporary_leaf_);
    temporary_ = std::exchange(other.temporary_, {});
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  if (handle_ >= 0) close_quietly(std::exchange(handle_, -1));
  if (!temporary_.empty()) unlink(std::exchange(temporary_, {}).c_str());
}

DosStatus ReplacementFile::put_in_place(DosNames& names, const std::timespec& modified) {
  const std::timespec times[2] = {{0, UTIME_OMIT}, modified};
  if (futimens(handle_, times) != 0) return failure_from_errno();
  const std::string target = join_host_path(folder_, leaf_);
  names.folders().before_change(folder_);

  if (temporary_.empty()) {
    const std::string unnamed = "/proc/self/fd/" + std::to_string(handle_);
    // A new target takes the file's first name directly; linking never replaces, so a target
    // that appeared meanwhile is replaced by renaming like an old one.
    if (!replacing_) {
      if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        // Only local disks give unnamed files, and they report nothing more at close.
        close_quietly(std::exchange(handle_, -1));
        names.folders().added(folder_, leaf_);
        return Done{};
      }
      if (errno != EEXIST) return failure_from_errno();
    }
    DosResult<std::string> leaf = new_hidden_name(folder_, [&](const std::string& path) {
      return linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (!leaf) return DosFailure{leaf.error()};
    temporary_leaf_ = std::move(*leaf);
    temporary_ = join_host_path(folder_, temporary_leaf_);
  }
  // A failing close (a network disk, a quota) means the data may not be there.
  if (close_quietly(std::exchange(handle_, -1)) != 0 && errno != EINTR) {
    return failure_from_errno();
  }
  if (rename(temporary_.c_str(), target.c_str()) != 0) return failure_from_errno();
  temporary_.clear();
  names.folders().renamed(folder_, temporary_leaf_, leaf_);
  return Done{};
}

}  // namespace dos
