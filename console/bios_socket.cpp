#include "console/bios_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace console {
namespace {

constexpr const char* kSocketName = "bios";

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A folder is a fit parent when it exists and the socket's whole path fits an address.
bool usable_parent(const char* folder) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat st {};
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::size_t length = std::string(folder).size() + sizeof("/dosdeck-XXXXXX/") + 4;
  return length < sizeof(sockaddr_un::sun_path);
}

std::string private_folder() {
  std::vector<const char*> parents = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
  for (const char* parent : parents) {
    if (!usable_parent(parent)) continue;
    std::string folder = std::string(parent) + "/dosdeck-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(folder.data()) != nullptr) return folder;
  }
  fail("cannot make the console host's socket folder");
}

}  // namespace

std::optional<PeerCredentials> peer_credentials(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
    return std::nullopt;
  }
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

BiosListener::BiosListener() : folder_(private_folder()) {
  path_ = folder_ + "/" + kSocketName;
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    rmdir(folder_.c_str());
    fail("socket");
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path_.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0) {
    const int error = errno;
    close(fd_);
    unlink(path_.c_str());
    rmdir(folder_.c_str());
    errno = error;
    fail("cannot listen on the console host's socket");
  }
}

BiosListener::~BiosListener() {
  close(fd_);
  unlink(path_.c_str());
  rmdir(folder_.c_str());
}

std::optional<BiosListener::Accepted> BiosListener::accept_one() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return std::nullopt;
    }
    const std::optional<PeerCredentials> peer = peer_credentials(fd);
    if (peer && peer_allowed(*peer, getuid())) return Accepted{fd, *peer};
    close(fd);
  }
}

}  // namespace console
