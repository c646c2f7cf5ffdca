/*
 * Carries the program's BIOS and console requests to the console host over a Unix stream socket.
 * Each request is encoded into out_ and its op goes onto unanswered_, and teletype and console
 * output bytes join the last queued frame of the same op by rewriting that frame's length, as long
 * as no other request came after it. query and sync send the queue, then read the answers strictly
 * in the order the requests went out, checking each against the op recorded for it. Any failed
 * send, failed read or broken reply calls fail, and from then on every call returns at once.
 */
#include "host/bios_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "bios_link/reply.h"

namespace host {
namespace {

using namespace bios_link;

// Past this many answers outstanding the queue is settled: the host stops serving a program
// that never reads, and a program that only writes must not wait on it for ever.
constexpr std::size_t kMostUnanswered = 256;
// Past this much queued the queue goes out; its answers are read when they are needed, so the
// host applies one batch while the program makes the next.
constexpr std::size_t kMostQueued = 64 * 1024;

int connect_to(std::string_view path) {
  sockaddr_un address{};
  // The zeroed address leaves one byte of sun_path for the terminating zero, so a path that would
  // fill it is refused, as is an empty one.
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<BiosClient> BiosClient::from_environment() {
  const char* path = std::getenv(kSocketVariable);
  if (path == nullptr) return nullptr;
  const int fd = connect_to(path);
  if (fd < 0) return nullptr;
  auto client = std::make_unique<BiosClient>(fd);
  // On a failed greeting the client is dropped here, and its destructor closes the socket.
  if (!client->greet()) return nullptr;
  return client;
}

bool BiosClient::greet() {
  const std::optional<Bytes> hello = query(Hello{});
  // A host of another version is refused; the terminal number comes from the same hello answer.
  if (!hello || version_from(*hello) != kVersion) return false;
  host_terminal_ = terminal_from(*hello);
  return true;
}

BiosClient::BiosClient(int fd) : fd_(fd) {}

BiosClient::~BiosClient() {
  // Queued requests still go out and their answers are read before the socket closes; after fail
  // or hand_over, fd_ is -1 and sync returns at once.
  sync();
  if (fd_ >= 0) close(fd_);
}

void BiosClient::command(const Request& request) {
  if (broken_) return;
  encode_request(request, out_);
  // Joined bytes are appended at the end of out_, so once another request follows a frame, that
  // frame must take no more bytes.
  open_at_.reset();
  queued(op_of(request));
}

void BiosClient::teletype(std::uint8_t byte) { queue_joined(Op::kTeletype, {&byte, 1}, kMaxTeletype); }

void BiosClient::console_output(std::span<const std::uint8_t> bytes) {
  queue_joined(Op::kConsoleOutput, bytes, kMaxConsoleOutput);
}

void BiosClient::queue_joined(Op op, std::span<const std::uint8_t> bytes, std::size_t most) {
  while (!bytes.empty() && !broken_) {
    if (open_at_ && open_op_ == op) {
      // The frame's 16-bit length sits two bytes after its start, low byte first as written below:
      // with 3 bytes already there and 5 more with room, the length becomes 8, written 0x08 0x00.
      const std::size_t length_at = *open_at_ + 2;
      const std::size_t length = read_u16(out_, length_at);
      // When the open frame already holds `most` bytes, nothing joins, and a new frame is started
      // below.
      const std::size_t joined = std::min(bytes.size(), most - length);
      if (joined > 0) {
        out_.insert(out_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(joined));
        out_[length_at] = static_cast<std::uint8_t>((length + joined) & 0xFF);
        out_[length_at + 1] = static_cast<std::uint8_t>((length + joined) >> 8);
        bytes = bytes.subspan(joined);
        continue;
      }
    }
    // A new request with the first byte; the rest joins it.
    const std::size_t at = out_.size();
    append_frame(out_, static_cast<std::uint8_t>(op), 0, bytes.first(1));
    bytes = bytes.subspan(1);
    open_at_ = at;
    open_op_ = op;
    // Each new frame is a request of its own whose answer must be read, hence it is counted here.
    queued(static_cast<std::uint8_t>(op));
  }
}

std::optional<Bytes> BiosClient::query(const Request& request) {
  if (broken_) return std::nullopt;
  const std::uint8_t op = op_of(request);
  encode_request(request, out_);
  open_at_.reset();
  unanswered_.push_back(op);
  if (!send_queue()) return std::nullopt;
  // Answers come back in the order the requests went out, so every earlier one is read first and
  // its payload is not kept.
  while (unanswered_.size() > 1) {
    const std::uint8_t earlier = unanswered_.front();
    unanswered_.pop_front();
    if (!read_answer(earlier)) {
      fail();
      return std::nullopt;
    }
  }
  // Only this request's op is left, since it was pushed last.
  unanswered_.pop_front();
  return read_answer(op);
}

void BiosClient::sync() {
  if (broken_ || (out_.empty() && unanswered_.empty())) return;
  if (!send_queue()) return;
  while (!unanswered_.empty()) {
    const std::uint8_t op = unanswered_.front();
    unanswered_.pop_front();
    if (!read_answer(op)) {
      fail();
      return;
    }
  }
}

void BiosClient::queued(std::uint8_t op) {
  unanswered_.push_back(op);
  // Reaching 256 outstanding answers sends and reads them all; reaching 64 KiB queued only sends,
  // leaving the answers for the next query or sync.
  if (unanswered_.size() >= kMostUnanswered) {
    sync();
  } else if (out_.size() >= kMostQueued) {
    send_queue();
  }
}

bool BiosClient::send_queue() {
  std::size_t sent = 0;
  while (sent < out_.size()) {
    // MSG_NOSIGNAL turns a closed host into an error here instead of SIGPIPE; a partial send goes
    // on from where it stopped, and an interrupted one is retried.
    const ssize_t n = send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      fail();
      return false;
    }
  }
  out_.clear();
  // Frames already sent can no longer be extended.
  open_at_.reset();
  return true;
}

std::optional<Bytes> BiosClient::read_answer(std::uint8_t op) {
  for (;;) {
    // in_ may already hold this answer, or more, from an earlier recv; more is received only when
    // it holds no whole frame.
    const Split split = split_frame(in_);
    if (split.result == Split::Result::kOversized) {
      fail();
      return std::nullopt;
    }
    if (split.result == Split::Result::kFrame) {
      const ReplyCheck check = check_reply(split.frame, op);
      std::optional<Bytes> payload;
      if (check == ReplyCheck::kAnswer) payload = Bytes(split.frame.payload.begin(), split.frame.payload.end());
      // The frame is consumed whatever the check says, so the next answer starts at the front of
      // in_.
      in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(split.size));
      if (check == ReplyCheck::kBroken) fail();
      return payload;
    }
    std::uint8_t chunk[16 * 1024];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      in_.insert(in_.end(), chunk, chunk + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      fail();
      return std::nullopt;
    }
  }
}

// Unsent requests are dropped, and closing only this process's descriptor leaves the socket open
// in the process that goes on with it.
void BiosClient::hand_over() { fail(); }

void BiosClient::fail() {
  broken_ = true;
  out_.clear();
  unanswered_.clear();
  open_at_.reset();
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace host
