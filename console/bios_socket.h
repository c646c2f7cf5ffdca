// Where the console host listens for the programs inside: a Unix socket in a folder of its own
// that only the user can enter (made with mode 0700, removed when the host ends), and the one
// check made of every program that connects: it runs as the same user as the host.
//
// A host killed outright cannot remove its folder, so the folder says whether its host lives:
// beside the socket is a lock file the host holds locked (flock) for its whole life, which the
// kernel lets go of however the process ends. A later host removes every folder of this
// naming, of its own user, whose lock it can take.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace console {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The credentials the kernel recorded for the peer of a connected socket.
std::optional<PeerCredentials> peer_credentials(int fd);
// Only the host's own user may reach its screen and keyboard.
inline bool peer_allowed(const PeerCredentials& peer, uid_t own_uid) { return peer.uid == own_uid; }

// Removes the stale socket folders in `parent` (see above); how many went. Only folders named
// as the host names them, owned by this user, holding nothing but the socket and the lock.
std::size_t remove_stale_folders(const std::string& parent);

class BiosListener {
 public:
  // Makes the folder (under XDG_RUNTIME_DIR when it is usable, else TMPDIR, else the system's
  // temporary folder) and listens on a socket in it, without blocking. Throws
  // std::system_error when neither can be made. Stale folders in those places go first.
  BiosListener();
  // Closes the socket and removes it and its folder.
  ~BiosListener();
  BiosListener(const BiosListener&) = delete;
  BiosListener& operator=(const BiosListener&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The next waiting connection from the host's own user, nonblocking and closed on exec, with
  // its peer's credentials; nothing when none waits. Connections of other users are closed
  // unanswered.
  struct Accepted {
    int fd;
    PeerCredentials peer;
  };
  std::optional<Accepted> accept_one();
  // Whether the last accept_one() found a connection waiting but no descriptor (or memory)
  // for it: the socket stays readable until one comes free.
  bool out_of_descriptors() const { return out_of_descriptors_; }

 private:
  void remove_folder();

  std::string folder_;
  std::string path_;
  int lock_fd_ = -1;
  int fd_ = -1;
  bool out_of_descriptors_ = false;
};

}  // namespace console
