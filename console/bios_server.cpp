/*
 * Answers BIOS requests from the suite's programs, one Session per socket connection, each watched
 * by the event loop. Bytes go from the socket into `in`; serve() splits them into frames, and
 * answer() runs each one against the screen model, the KeyRouter or the kit, appending replies to
 * `out`, which write_to() sends. A key or kit request that cannot be answered yet is parked in
 * `waiting` and blocks the requests behind it until keys_arrived(), on_time() or answer_held()
 * completes it. close_finished() removes finished sessions, and keyboard_owner_changed() then
 * recomputes which session's program holds the keyboard.
 */
#include "console/bios_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <type_traits>
#include <variant>

#include "bios_link/reply.h"

namespace console {

using namespace bios_link;

struct BiosServer::Session final : FdWatch {
  Session(BiosServer& owner) : server(owner) {}
  int fd() const override { return socket; }
  // POLLRDHUP is always asked for, so a departure is seen even when reading has stopped. POLLIN is
  // dropped once closing or at kMaxInput, and POLLOUT is asked for only while answers remain
  // unsent.
  short events() const override {
    // A program that leaves is noticed even while its requests fill the input.
    short wanted = POLLRDHUP;
    if (!closing && unread() < kMaxInput) wanted |= POLLIN;
    if (unsent() > 0) wanted |= POLLOUT;
    return wanted;
  }
  void ready(short revents) override { server.session_ready(*this, revents); }

  BiosServer& server;
  SessionId id = 0;
  int socket = -1;
  PeerCredentials peer;
  Bytes in;
  std::size_t in_at = 0;  // requests before this are served
  Bytes out;
  std::size_t out_at = 0;  // bytes before this are sent
  bool lent = false;       // a child process it started has the keyboard
  bool resident = false;
  bool closing = false;  // close once the answers are out; read and serve nothing more
  bool gone = false;     // the peer went away, or the socket failed: close now
  // A key request waiting for a key (or, a key check, for its time to run out), or a kit
  // request the kit holds.
  std::optional<Request> waiting;
  // The op of the parked request, so its delayed reply carries the right op.
  std::uint8_t waiting_op = 0;
  std::optional<Clock::time_point> deadline;

  std::size_t unsent() const { return out.size() - out_at; }
  std::size_t unread() const { return in.size() - in_at; }
};

namespace {

// Whether the peer has closed its end: a program that left while its key request waited must
// not take a key with it.
bool peer_closed(int fd) {
  std::uint8_t byte = 0;
  // MSG_PEEK leaves the byte in the socket for read_from. A result of 0 is an orderly close, while
  // EAGAIN means the peer is still there with nothing sent.
  const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

class BiosServer::ListenerWatch final : public FdWatch {
 public:
  explicit ListenerWatch(BiosServer& server) : server_(server) {}
  int fd() const override { return server_.listener_.fd(); }
  // While accepting is paused, no events are asked for, so the listener's pending connection
  // cannot wake the loop.
  short events() const override { return server_.accept_paused_until_ ? 0 : POLLIN; }
  void ready(short) override { server_.accept_waiting(Clock::now()); }

 private:
  BiosServer& server_;
};

BiosServer::BiosServer(EventLoop& loop, screen::ScreenModel& screen, KeyRouter& keys,
                       std::function<void()> take_terminal_output)
    : screen_(screen),
      keys_(keys),
      take_terminal_output_(std::move(take_terminal_output)),
      loop_(loop),
      listener_watch_(std::make_unique<ListenerWatch>(*this)) {
  loop_.watch(*listener_watch_);
}

// Each descriptor is unwatched before it is closed, so the loop never polls a closed descriptor.
BiosServer::~BiosServer() {
  loop_.unwatch(*listener_watch_);
  for (const auto& session : sessions_) {
    loop_.unwatch(*session);
    close(session->socket);
  }
}

void BiosServer::accept_waiting(Clock::time_point now) {
  // Takes every waiting connection in one round. One past kMaxSessions is closed at once, and
  // running out of descriptors starts the kAcceptBackOff pause.
  while (std::optional<BiosListener::Accepted> accepted = listener_.accept_one()) {
    if (sessions_.size() >= kMaxSessions) {
      close(accepted->fd);
      continue;
    }
    adopt(accepted->fd, accepted->peer, now);
  }
  if (listener_.out_of_descriptors()) accept_paused_until_ = now + kAcceptBackOff;
}

std::size_t BiosServer::buffered(SessionId session) const {
  for (const auto& s : sessions_) {
    // Capacity, not size: this counts the memory the buffers hold, even after clear() has emptied
    // them.
    if (s->id == session) return s->in.capacity() + s->out.capacity();
  }
  return 0;
}

void BiosServer::session_ready(Session& s, short revents) {
  // Writing first frees output room, so serve() can go past kMaxOutput this round.
  // close_finished() runs last because it may erase `s`.
  if (revents & POLLOUT) write_to(s);
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) {
    read_from(s);
    // Gone with requests it can no longer read the answers of.
    if ((revents & (POLLRDHUP | POLLHUP)) && s.unread() >= kMaxInput) s.gone = true;
  }
  serve(s, Clock::now());
  close_finished();
}

std::optional<BiosServer::Clock::time_point> BiosServer::next_deadline() const {
  std::optional<Clock::time_point> next = keys_.next_deadline();
  // The earliest of the keyboard's own deadline, the end of an accept pause and any key check's
  // deadline.
  if (accept_paused_until_ && (!next || *accept_paused_until_ < *next)) next = accept_paused_until_;
  for (const auto& s : sessions_) {
    if (s->deadline && (!next || *s->deadline < *next)) next = s->deadline;
    // Held back by a pop-up that has ended.
    if (servable(*s)) return Clock::time_point{};
  }
  return next;
}

void BiosServer::on_time(Clock::time_point now) {
  keys_.on_time(now);
  if (accept_paused_until_ && now >= *accept_paused_until_) accept_paused_until_.reset();
  for (const auto& owned : sessions_) {
    Session& s = *owned;
    if (servable(s)) serve(s, now);
    // An expired key check is answered with no key. serve() then continues the requests that were
    // queued behind it.
    if (!s.deadline || now < *s.deadline) continue;
    // The key check's time ran out without a key.
    s.waiting.reset();
    s.deadline.reset();
    append_reply(s.out, Status::kOk, s.waiting_op, key_check_payload(std::nullopt));
    serve(s, now);
  }
  close_finished();
}

void BiosServer::keys_arrived(Clock::time_point now) {
  // The newest program first: it is the one the keys were typed for.
  for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it) {
    Session& s = **it;
    // Kit requests are left to answer_held. answer_key_wait may mark the session gone instead of
    // answering it.
    if (s.waiting && !std::holds_alternative<KitRequest>(*s.waiting) && answer_key_wait(s)) {
      serve(s, now);
    }
  }
  // A connection found gone is closed by the next event: the caller may be iterating them.
}

SessionId BiosServer::adopt(int fd, PeerCredentials peer, Clock::time_point now) {
  auto session = std::make_unique<Session>(*this);
  // Ids start at 1 and rise with each connection, so a kit's id for a closed session does not name
  // a newer one.
  session->id = next_id_++;
  session->socket = fd;
  session->peer = peer;
  const SessionId id = session->id;
  // What host programs wrote before it connected shows before what it sends.
  take_terminal_output_();
  loop_.watch(*session);
  sessions_.push_back(std::move(session));
  // The newest connection may now be the one that holds the keyboard.
  keyboard_owner_changed(now);
  return id;
}

void BiosServer::set_resident(SessionId session, bool resident, Clock::time_point now) {
  for (const auto& s : sessions_) {
    // An unknown id changes nothing, but the owner is still recomputed.
    if (s->id == session) s->resident = resident;
  }
  keyboard_owner_changed(now);
}

void BiosServer::serve_sent_before_pop_up(Clock::time_point now) {
  // With before_pop_up_ set, held_back() returns false, so the non-resident sessions drain what
  // already waits in their sockets.
  before_pop_up_ = true;
  for (const auto& owned : sessions_) {
    Session& s = *owned;
    if (s.resident) continue;
    read_from(s);
    serve(s, now);
  }
  before_pop_up_ = false;
}

bool BiosServer::held_back(const Session& s) const {
  if (kit_ == nullptr || before_pop_up_) return false;
  const std::optional<SessionId> alone = kit_->served_alone();
  // Held back only when the kit names a session served alone and it is a different one.
  return alone && *alone != s.id;
}

bool BiosServer::servable(const Session& s) const {
  if (s.waiting || s.closing || s.gone || s.unsent() >= kMaxOutput || held_back(s)) return false;
  return split_frame(std::span(s.in).subspan(s.in_at)).result != Split::Result::kIncomplete;
}

void BiosServer::serve(Session& s, Clock::time_point now) {
  // A held session still gets its pending answers sent, but no new requests are served.
  if (held_back(s)) {
    write_to(s);
    return;
  }
  while (!s.waiting && !s.closing && !s.gone && s.unsent() < kMaxOutput) {
    const Split split = split_frame(std::span(s.in).subspan(s.in_at));
    if (split.result == Split::Result::kIncomplete) break;
    if (split.result == Split::Result::kOversized) {
      // The reply's op is the frame's first byte, and the connection closes once that reply is
      // out.
      append_reply(s.out, Status::kOversized, s.in[s.in_at]);
      s.closing = true;
      break;
    }
    const DecodedRequest decoded = decode_request(split.frame);
    // The frame is consumed before it is answered, so a request that has to wait lives on in
    // `s.waiting`, not in `in`.
    s.in_at += split.size;
    if (decoded.status != Status::kOk) {
      append_reply(s.out, decoded.status, decoded.op);
      continue;
    }
    answer(s, decoded, now);
  }
  // Consumed bytes are dropped so that in_at returns to 0. For example, 100 bytes with in_at 60
  // keeps the last 40. A closing session keeps nothing.
  if (s.in_at == s.in.size() || s.closing) {
    s.in.clear();
    s.in_at = 0;
  } else if (s.in_at > 0) {
    s.in.erase(s.in.begin(), s.in.begin() + static_cast<std::ptrdiff_t>(s.in_at));
    s.in_at = 0;
  }
  // In deferred mode, send_answers() sends the answers after the screen is drawn.
  if (!answers_after_drawing_) write_to(s);
}

void BiosServer::send_answers() {
  for (const auto& s : sessions_) write_to(*s);
  close_finished();
}

bool BiosServer::answer(Session& s, const DecodedRequest& decoded, Clock::time_point now) {
  Bytes reply;
  Status status = Status::kOk;
  bool answered = true;
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Hello>) {
          reply = hello_payload(kVersion, host_terminal_);
        } else if constexpr (std::is_same_v<R, GetMode>) {
          reply = byte_payload(screen_.get_mode());
        } else if constexpr (std::is_same_v<R, SetMode>) {
          screen_.set_mode(r.mode);
        } else if constexpr (std::is_same_v<R, GetCursor>) {
          reply = cursor_payload(screen_.get_cursor());
        } else if constexpr (std::is_same_v<R, SetCursor>) {
          screen_.set_cursor(r.pos);
        } else if constexpr (std::is_same_v<R, ReadCell>) {
          reply = cell_payload(screen_.read_cell());
        } else if constexpr (std::is_same_v<R, WriteCells> || std::is_same_v<R, WriteScreen>) {
          // From the cursor on (the whole page from its start), up to the end of the page; the
          // cursor stays where it was.
          const screen::CursorPos cursor = screen_.get_cursor();
          std::size_t at = 0;
          if constexpr (std::is_same_v<R, WriteCells>) {
            // With the cursor off the page, the lambda returns early: nothing is written and an
            // empty kOk reply is sent.
            if (cursor.row >= screen::kMemoryRows || cursor.col >= screen::kColumns) return;
            // Row 2, column 5 gives 2 * kColumns + 5. Cells past kPageCells are dropped.
            at = std::size_t{cursor.row} * screen::kColumns + cursor.col;
          }
          for (std::size_t i = 0; i < r.cells.size() && at < kPageCells; ++i, ++at) {
            screen_.set_cursor({static_cast<std::uint8_t>(at / screen::kColumns),
                                static_cast<std::uint8_t>(at % screen::kColumns)});
            screen_.write_cell(r.cells[i]);
          }
          screen_.set_cursor(cursor);
        } else if constexpr (std::is_same_v<R, Teletype>) {
          for (std::uint8_t byte : r.bytes) screen_.teletype(byte);
        } else if constexpr (std::is_same_v<R, ConsoleOutput>) {
          screen_.write_console(r.bytes);
          // What the screen model has to answer to the console output goes to the KeyRouter.
          if (const std::string answer = screen_.take_replies(); !answer.empty()) keys_.driver_answered(answer);
        } else if constexpr (std::is_same_v<R, ReadScreen>) {
          std::array<screen::Cell, kPageCells> cells;
          for (std::size_t i = 0; i < kPageCells; ++i) {
            cells[i] = screen_.cell(static_cast<int>(i / screen::kColumns), static_cast<int>(i % screen::kColumns));
          }
          reply = screen_payload(screen_.get_cursor(), cells);
        } else if constexpr (std::is_same_v<R, KeyCheck>) {
          const std::optional<std::uint16_t> key = keys_.peek();
          // peek() leaves the key in the buffer. A wait of 0 answers at once, even with no key;
          // any other wait parks the request until its deadline.
          if (key || r.wait_ms == 0) {
            reply = key_check_payload(key);
          } else {
            s.waiting = r;
            s.deadline = now + std::chrono::milliseconds(r.wait_ms);
            answered = false;
          }
        } else if constexpr (std::is_same_v<R, KeyRead>) {
          if (const std::optional<std::uint16_t> key = keys_.pop()) {
            reply = key_payload(*key);
          } else {
            s.waiting = r;
            answered = false;
          }
        } else if constexpr (std::is_same_v<R, ShiftState>) {
          // A terminal reports keys, never which shift keys are held down.
          reply = byte_payload(0);
        } else if constexpr (std::is_same_v<R, TakeBreak>) {
          reply = byte_payload(keys_.take_break() ? 1 : 0);
        } else if constexpr (std::is_same_v<R, ChildStarting> || std::is_same_v<R, ChildEnded>) {
          // The child's output shows before what the program sends next.
          if constexpr (std::is_same_v<R, ChildEnded>) take_terminal_output_();
          // ChildStarting lends the keyboard to the child, and ChildEnded takes it back.
          s.lent = std::is_same_v<R, ChildStarting>;
          keyboard_owner_changed(now);
        } else if constexpr (std::is_same_v<R, GetMachineFlags>) {
          reply = byte_payload(machine_flags_);
        } else if constexpr (std::is_same_v<R, SetMachineFlags>) {
          // Bits in the mask take their value from `values`, and the others keep theirs. With
          // flags 01b, mask 10b and values 10b the result is 11b.
          machine_flags_ = static_cast<std::uint8_t>((machine_flags_ & ~r.mask) | (r.values & r.mask));
          reply = byte_payload(machine_flags_);
        } else if constexpr (std::is_same_v<R, KitRequest>) {
          if (kit_ != nullptr && kit_->holds(s.id, r)) {
            s.waiting = r;
            answered = false;
          } else if (kit_ != nullptr) {
            kit_->answer(s.id, r, status, reply);
            // The payload is dropped when the status is not kOk or when it is longer than
            // kMaxPayload.
            if (status != Status::kOk || reply.size() > kMaxPayload) reply.clear();
          } else {
            status = Status::kUnknownRequest;
          }
        }
      },
      decoded.request);
  // The op is kept for the reply that a later call sends.
  if (!answered) {
    s.waiting_op = decoded.op;
    return false;
  }
  append_reply(s.out, status, decoded.op, reply);
  return true;
}

void BiosServer::answer_held(SessionId session, const Bytes& payload, Clock::time_point now) {
  for (const auto& owned : sessions_) {
    Session& s = *owned;
    // Only a session with this id that holds a parked kit request is answered. The serve() that
    // follows resumes the requests queued behind it.
    if (s.id != session || !s.waiting || !std::holds_alternative<KitRequest>(*s.waiting)) continue;
    s.waiting.reset();
    append_reply(s.out, Status::kOk, s.waiting_op, payload);
    serve(s, now);
  }
}

bool BiosServer::answer_key_wait(Session& s) {
  // This check comes first, so a program that has left never takes a key from the buffer.
  if (peer_closed(s.socket)) {
    s.gone = true;
    return false;
  }
  if (std::holds_alternative<KeyRead>(*s.waiting)) {
    const std::optional<std::uint16_t> key = keys_.pop();
    if (!key) return false;
    append_reply(s.out, Status::kOk, s.waiting_op, key_payload(*key));
  } else {
    const std::optional<std::uint16_t> key = keys_.peek();
    if (!key) return false;
    append_reply(s.out, Status::kOk, s.waiting_op, key_check_payload(key));
  }
  s.waiting.reset();
  s.deadline.reset();
  return true;
}

void BiosServer::read_from(Session& s) {
  std::array<std::uint8_t, 16 * 1024> chunk;
  // Reads in 16 KiB chunks until kMaxInput is unread. End of file or a hard error marks the
  // session gone, and EAGAIN stops the read until the next POLLIN.
  while (!s.gone && s.unread() < kMaxInput) {
    const std::size_t room = std::min(chunk.size(), kMaxInput - s.unread());
    const ssize_t n = recv(s.socket, chunk.data(), room, MSG_DONTWAIT);
    if (n > 0) {
      s.in.insert(s.in.end(), chunk.begin(), chunk.begin() + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) s.gone = true;
      return;
    }
  }
}

void BiosServer::write_to(Session& s) {
  while (!s.gone && s.unsent() > 0) {
    // MSG_NOSIGNAL makes a closed peer give an error instead of a SIGPIPE. What EAGAIN leaves
    // unsent waits for POLLOUT.
    const ssize_t n = send(s.socket, s.out.data() + s.out_at, s.unsent(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      s.out_at += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK) s.gone = true;
      break;
    }
  }
  if (s.out_at == s.out.size()) {
    s.out.clear();
    s.out_at = 0;
  } else if (s.out_at >= kMaxOutput) {
    // A program that reads its answers slowly, never all of them at once: what it has read
    // goes, or the buffer would grow by all it ever read.
    s.out.erase(s.out.begin(), s.out.begin() + static_cast<std::ptrdiff_t>(s.out_at));
    s.out_at = 0;
  }
}

void BiosServer::close_finished() {
  bool closed = false;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Session& s = **it;
    // A gone session closes at once, and a closing one closes only after its last answer is sent.
    // The kit is told so it can drop that session's state.
    if (s.gone || (s.closing && s.unsent() == 0)) {
      loop_.unwatch(s);
      close(s.socket);
      if (kit_ != nullptr) kit_->session_closed(s.id);
      it = sessions_.erase(it);
      closed = true;
      // A descriptor came free: a connection waiting for one is taken at the next round.
      accept_paused_until_.reset();
    } else {
      ++it;
    }
  }
  if (closed) keyboard_owner_changed(Clock::now());
}

void BiosServer::keyboard_owner_changed(Clock::time_point now) {
  const Session* top = nullptr;
  // The newest session that is neither resident nor gone is the one whose program faces the user.
  for (auto it = sessions_.rbegin(); it != sessions_.rend() && top == nullptr; ++it) {
    if (!(*it)->resident && !(*it)->gone) top = it->get();
  }
  // The suite takes the keys unless that program has lent them to a child. With no such session,
  // or a lent one, the suite releases the keyboard only if it held it.
  if (top != nullptr && !top->lent) {
    keys_.suite_holds(now);
  } else if (keys_.owner() == KeyRouter::Owner::kSuite) {
    keys_.undecided(now);
  }
}

}  // namespace console
