// The BIOS of the console host: it answers the requests of the suite's programs inside against
// the host's screen model and the PC's keyboard buffer. Each program is one connection, read
// and written without blocking through buffers of bounded size; its requests are answered in
// the order they came, a key request that has to wait holding back the ones behind it. A
// malformed request is answered with an error and the connection goes on; a header that
// announces more than a frame may hold is answered too, and the connection is closed. A
// program that goes away in the middle of a request takes nothing with it: a key is only
// taken from the buffer when its answer is sent.
//
// Ordering: a program's DOS console output comes as requests too, so the link alone keeps its
// drawing and its text in order. What host programs wrote to the pseudo-terminal is taken in
// when a program connects and when a child it started has ended, before anything the program
// sends next: a program waits for the answer to its child's start before the child runs, and a
// child's output is in the terminal before its end is told.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bios_link/request.h"
#include "console/bios_socket.h"
#include "console/event_loop.h"
#include "console/key_router.h"
#include "screen/screen_model.h"

namespace console {

using SessionId = std::uint32_t;

// The resident kit's side of the link; without one, the kit's requests are refused as unknown.
class KitRequests {
 public:
  virtual ~KitRequests() = default;
  // Fills in the answer's status and, for kOk, its payload (at most kMaxPayload bytes).
  virtual void answer(SessionId session, const bios_link::KitRequest& request,
                      bios_link::Status& status, bios_link::Bytes& payload) = 0;
  // Whether the request waits for its answer (a resident copy waiting for its next order): the
  // server then holds it, and the requests behind it, until answer_held.
  virtual bool holds(SessionId session, const bios_link::KitRequest& request) {
    (void)session;
    (void)request;
    return false;
  }
  virtual void session_closed(SessionId session) { (void)session; }
  // While a pop-up runs, the one session served: the resident copy's. The others' requests
  // wait for its end, so the screen the copy reads and puts back changes by its hand alone
  // (a stopped program's request sent just before it stopped would be drawn and wiped out).
  virtual std::optional<SessionId> served_alone() const { return std::nullopt; }
};

class BiosServer {
 public:
  using Clock = std::chrono::steady_clock;
  // Bounds of one connection's buffers: past the input bound the host stops reading it, past
  // the output bound it stops serving it, until the program reads its answers. A program that
  // never reads them costs the host these bounds and no more (the rest waits in its socket).
  static constexpr std::size_t kMaxInput = 2 * bios_link::kMaxFrame;
  static constexpr std::size_t kMaxOutput = 32 * 1024;
  // Connections served at once: a program and its children, nested shells and a few resident
  // copies use a handful. One more is closed as soon as it is accepted, never queued.
  static constexpr std::size_t kMaxSessions = 128;
  // When the process has no descriptor left for a connection, the socket is not watched for
  // this long (or until a connection closes): the waiting connection would wake the loop at
  // once, again and again.
  static constexpr std::chrono::milliseconds kAcceptBackOff{100};

  // Joins `loop` with its socket and, as they come, each program's connection.
  // `take_terminal_output` takes in the output waiting in the pseudo-terminal.
  BiosServer(EventLoop& loop, screen::ScreenModel& screen, KeyRouter& keys,
             std::function<void()> take_terminal_output);
  ~BiosServer();
  BiosServer(const BiosServer&) = delete;
  BiosServer& operator=(const BiosServer&) = delete;

  // For the programs inside: the value of bios_link::kSocketVariable.
  const std::string& socket_path() const { return listener_.path(); }
  // The device number of the pseudo-terminal the command runs in, told in the hello's answer.
  void set_host_terminal(std::uint64_t device) { host_terminal_ = device; }

  // The time by which on_time wants to run (a key check's wait, the keyboard's own times).
  std::optional<Clock::time_point> next_deadline() const;
  void on_time(Clock::time_point now);

  // Keys entered the buffer: the key requests waiting for one are answered.
  void keys_arrived(Clock::time_point now);

  // A connection made elsewhere (tests use a socket pair); the server owns `fd` from here on.
  SessionId adopt(int fd, PeerCredentials peer, Clock::time_point now);
  std::size_t sessions() const { return sessions_.size(); }
  // Whether accepting waits for a descriptor to come free (see kAcceptBackOff).
  bool accept_paused() const { return accept_paused_until_.has_value(); }
  // What the host keeps for a connection's requests and answers, for the bounds' tests.
  std::size_t buffered(SessionId session) const;
  // A resident copy stays connected but never holds the keyboard.
  void set_resident(SessionId session, bool resident, Clock::time_point now);
  void set_kit(KitRequests* kit) { kit_ = kit; }
  // At a pop-up's moment: what the programs that are not resident sent before it is drawn, as
  // if the pop-up had come after it, though the pop-up holds their requests back from now on.
  void serve_sent_before_pop_up(Clock::time_point now);
  // From now on the answers served in a round of the loop wait for send_answers(), which the
  // owner calls once it has drawn the screen: what a program sent reaches the user's terminal
  // before the program is woken to compete with the drawing (a key's echo comes sooner).
  void answer_after_drawing() { answers_after_drawing_ = true; }
  void send_answers();
  // The answer to a kit request the kit holds; nothing when the session holds none.
  void answer_held(SessionId session, const bios_link::Bytes& payload, Clock::time_point now);

 private:
  struct Session;
  class ListenerWatch;

  void accept_waiting(Clock::time_point now);
  void session_ready(Session& session, short revents);
  void serve(Session& session, Clock::time_point now);
  // Whether the kit holds the session's requests back for a pop-up.
  bool held_back(const Session& session) const;
  // Whether a whole request waits that serve() would answer now.
  bool servable(const Session& session) const;
  // Answers the request, or leaves it waiting (a key request); false when it waits.
  bool answer(Session& session, const bios_link::DecodedRequest& decoded, Clock::time_point now);
  bool answer_key_wait(Session& session);
  void read_from(Session& session);
  void write_to(Session& session);
  void close_finished();
  void keyboard_owner_changed(Clock::time_point now);

  screen::ScreenModel& screen_;
  KeyRouter& keys_;
  std::function<void()> take_terminal_output_;
  EventLoop& loop_;
  BiosListener listener_;
  std::unique_ptr<ListenerWatch> listener_watch_;
  KitRequests* kit_ = nullptr;
  bool before_pop_up_ = false;
  bool answers_after_drawing_ = false;  // serve_sent_before_pop_up is at work: no session is held back
  std::uint64_t host_terminal_ = 0;
  SessionId next_id_ = 1;
  std::optional<Clock::time_point> accept_paused_until_;
  // BREAK and VERIFY (bios_link::machine_flag): one machine's, whichever program sets them. Off
  // at the start, as on a machine just booted.
  std::uint8_t machine_flags_ = 0;
  std::vector<std::unique_ptr<Session>> sessions_;  // in the order they connected
};

}  // namespace console
