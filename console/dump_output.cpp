#include "console/dump_output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/signals.h"

namespace console {

namespace {

// A pipe that says it has room takes this much without blocking.
constexpr std::size_t kPiece = PIPE_BUF;
// How often a wait for room looks for a request to end.
constexpr int kLookMilliseconds = 50;

}  // namespace

DumpOutput::int_type DumpOutput::overflow(int_type byte) {
  if (!traits_type::eq_int_type(byte, traits_type::eof())) {
    unsent_.push_back(traits_type::to_char_type(byte));
  }
  return traits_type::not_eof(byte);
}

std::streamsize DumpOutput::xsputn(const char* bytes, std::streamsize count) {
  unsent_.append(bytes, static_cast<std::size_t>(count));
  return count;
}

int DumpOutput::sync() {
  std::size_t sent = 0;
  while (!dropped_ && sent < unsent_.size()) {
    if (pending_end_signal()) {
      dropped_ = true;
      break;
    }
    pollfd out{fd_, POLLOUT, 0};
    const int ready = poll(&out, 1, kLookMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const std::size_t piece = std::min(kPiece, unsent_.size() - sent);
    const ssize_t put = write(fd_, unsent_.data() + sent, piece);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
    } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
      // The reader is gone: nothing will ever take the rest.
      break;
    }
  }
  unsent_.clear();
  return 0;
}

}  // namespace console
