// BiosClient: this program's link with the console host it runs inside. Requests that change
// the screen are queued and go out together; a request that needs its answer sends the queue
// and waits. Every answer is read, in order, before the program writes to the console again
// (the console asks for sync() first), so that the host shows the BIOS drawing and the DOS
// output in the order the program made them. When the link fails, every request from then on
// does nothing and every question gets no answer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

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

  // Runs before any request goes out: DOS output written earlier reaches the terminal first.
  void set_before_request(std::function<void()> before) { before_request_ = std::move(before); }

  // Queues a request whose answer is only its success.
  void command(const bios_link::Request& request);
  // Queues one byte for the teletype, joined to the teletype request queued last.
  void teletype(std::uint8_t byte);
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
  void before_request();
  void queued(std::uint8_t op);
  bool send_queue();
  // The next answer, which must be to `op`; its payload when it is kOk.
  std::optional<bios_link::Bytes> read_answer(std::uint8_t op);
  void fail();

  int fd_ = -1;
  bool broken_ = false;
  std::function<void()> before_request_;
  bios_link::Bytes out_;
  std::optional<std::size_t> open_teletype_;  // where the teletype frame queued last starts
  std::deque<std::uint8_t> unanswered_;
  bios_link::Bytes in_;
};

}  // namespace host
