/*
 * Writes a whole text through write(2) alone, resuming after short or interrupted writes.
 */
#include "host/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace host {

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A zero return or any error but EINTR gives false; bytes already written stay written.
      return false;
    }
  }
  return true;
}

}  // namespace host
