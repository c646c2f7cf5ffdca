#include "console/bios_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>
#include <system_error>
#include <vector>

namespace console {
namespace {

constexpr const char* kSocketName = "bios";
constexpr const char* kLockName = "lock";
constexpr std::string_view kFolderPrefix = "dosdeck-";
// mkdtemp's six characters.
constexpr std::size_t kFolderSuffixLength = 6;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A folder is a fit parent when it exists and the socket's whole path fits an address.
bool usable_parent(const char* folder) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat st {};
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::size_t length = std::string(folder).size() + sizeof("/dosdeck-XXXXXX/") + 4;
  return length < sizeof(sockaddr_un::sun_path);
}

std::vector<const char*> parents() {
  return {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
}

bool folder_name(std::string_view name) {
  if (!name.starts_with(kFolderPrefix) || name.size() != kFolderPrefix.size() + kFolderSuffixLength) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kFolderPrefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Whether the folder holds nothing but what a host puts in it.
bool only_host_files(int folder) {
  const int listed = dup(folder);
  if (listed < 0) return false;
  DIR* listing = fdopendir(listed);
  if (listing == nullptr) {
    close(listed);
    return false;
  }
  bool only = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && name != kSocketName && name != kLockName) only = false;
  }
  closedir(listing);
  return only;
}

// Removes the folder `name` in `parent_fd` when it is ours and its host is gone.
bool remove_if_stale(int parent_fd, const char* name) {
  const int folder = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  struct stat st {};
  bool removed = false;
  if (fstat(folder, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0077) == 0) {
    // A folder without a lock is one being made (or a host's of an older kind): left alone.
    const int lock = openat(folder, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0) {
      if (flock(lock, LOCK_EX | LOCK_NB) == 0 && only_host_files(folder)) {
        // Held while the folder goes, so that no host takes it for a live one meanwhile.
        unlinkat(folder, kSocketName, 0);
        unlinkat(folder, kLockName, 0);
        removed = unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
      }
      close(lock);
    }
  }
  close(folder);
  return removed;
}

// Makes the folder and takes its lock; nothing when this try lost a race with a host that
// removes stale folders (it took the lock between the file's making and the taking).
std::optional<std::pair<std::string, int>> locked_folder(const char* parent) {
  std::string folder = std::string(parent) + "/dosdeck-XXXXXX";
  // mkdtemp makes the folder with mode 0700.
  if (mkdtemp(folder.data()) == nullptr) return std::nullopt;
  const std::string lock_path = folder + "/" + kLockName;
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) {
    rmdir(folder.c_str());
    return std::nullopt;
  }
  struct stat st {};
  if (flock(lock, LOCK_EX | LOCK_NB) == 0 && fstat(lock, &st) == 0 && st.st_nlink > 0) {
    return std::pair{folder, lock};
  }
  close(lock);
  unlink(lock_path.c_str());
  rmdir(folder.c_str());
  return std::nullopt;
}

std::pair<std::string, int> private_folder() {
  for (const char* parent : parents()) {
    if (!usable_parent(parent)) continue;
    remove_stale_folders(parent);
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (auto made = locked_folder(parent)) return *made;
    }
  }
  fail("cannot make the console host's socket folder");
}

}  // namespace

std::size_t remove_stale_folders(const std::string& parent) {
  DIR* listing = opendir(parent.c_str());
  if (listing == nullptr) return 0;
  std::size_t removed = 0;
  while (const dirent* entry = readdir(listing)) {
    if (folder_name(entry->d_name) && remove_if_stale(dirfd(listing), entry->d_name)) ++removed;
  }
  closedir(listing);
  return removed;
}

std::optional<PeerCredentials> peer_credentials(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
    return std::nullopt;
  }
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

BiosListener::BiosListener() {
  std::tie(folder_, lock_fd_) = private_folder();
  path_ = folder_ + "/" + kSocketName;
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    const int error = errno;
    remove_folder();
    errno = error;
    fail("socket");
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path_.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0) {
    const int error = errno;
    close(fd_);
    remove_folder();
    errno = error;
    fail("cannot listen on the console host's socket");
  }
}

BiosListener::~BiosListener() {
  close(fd_);
  remove_folder();
}

void BiosListener::remove_folder() {
  unlink(path_.c_str());
  unlink((folder_ + "/" + kLockName).c_str());
  rmdir(folder_.c_str());
  close(lock_fd_);
}

std::optional<BiosListener::Accepted> BiosListener::accept_one() {
  out_of_descriptors_ = false;
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      out_of_descriptors_ = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
      return std::nullopt;
    }
    const std::optional<PeerCredentials> peer = peer_credentials(fd);
    if (peer && peer_allowed(*peer, getuid())) return Accepted{fd, *peer};
    close(fd);
  }
}

}  // namespace console
