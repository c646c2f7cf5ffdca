// BiosClient: this program's link with the console host it runs inside. Requests that change
// the screen (the BIOS drawing, and DOS's console output when standard output is the host's
// own terminal) are queued and go out together, in the order the program made them; a request
// that needs its answer sends the queue and waits. When the link fails, every request from then
// on does nothing and every question gets no answer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "bios_link/request.h"

namespace host {

class BiosClient {
 public:
  // Connects to the console host named by bios_link::kSocketVariable and greets it; nothing
  // when the variable is not set, or nothing answers there as the console host does.
  static std::unique_ptr<BiosClient> from_environment();
  // A socket connected to the host (tests pass one end of a pair); owned from here on.
  explicit BiosClient(int fd);
  ~BiosClient();
  BiosClient(const BiosClient&) = delete;
  BiosClient& operator=(const BiosClient&) = delete;

  // Greets the host: false when it does not answer as a console host of this version does.
  bool greet();
  // The device number of the pseudo-terminal the host runs its command in, as its hello
  // answered; 0 when it has none.
  std::uint64_t host_terminal() const { return host_terminal_; }

  // Queues a request whose answer is only its success.
  void command(const bios_link::Request& request);
  // Queues one byte for the teletype, joined to the teletype request queued last.
  void teletype(std::uint8_t byte);
  // Queues DOS console output, joined to the console output queued last.
  void console_output(std::span<const std::uint8_t> bytes);
  // Sends the queue and this request and waits for its answer's payload; nothing when the host
  // refused it or the link failed.
  std::optional<bios_link::Bytes> query(const bios_link::Request& request);
  // Sends the queue and reads every answer outstanding.
  void sync();

  bool broken() const { return broken_; }
  // This process sends and reads nothing more on the link, which another process (a resident
  // copy forked from this one) goes on with; the link is not closed for it.
  void hand_over();

 private:
  // Appends `bytes` to the request of `op` queued last when it is still open, else to new ones,
  // each of at most `most` bytes.
  void queue_joined(bios_link::Op op, std::span<const std::uint8_t> bytes, std::size_t most);
  void queued(std::uint8_t op);
  bool send_queue();
  // The next answer, which must be to `op`; its payload when it is kOk.
  std::optional<bios_link::Bytes> read_answer(std::uint8_t op);
  void fail();

  int fd_ = -1;
  bool broken_ = false;
  std::uint64_t host_terminal_ = 0;
  bios_link::Bytes out_;
  // The request queued last when bytes may still join it: where its frame starts, and its op.
  std::optional<std::size_t> open_at_;
  bios_link::Op open_op_ = bios_link::Op::kTeletype;
  std::deque<std::uint8_t> unanswered_;
  bios_link::Bytes in_;
};

}  // namespace host
