// Keys from standard input, decoded at the terminal and taken as they are from a file or pipe.
//
// A file or pipe is read one byte per key, as DOS reads it: the rest of the input stays where
// it is, so a program started later on the same standard input reads on from the right place.
// The terminal is read in whole chunks, since its bytes are only ever ours.
#include "host/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

int poll_milliseconds(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, screen::Video& video, dos::ConsoleDevice& console,
                                   int input_fd)
    : terminal_(terminal), video_(video), console_(console), input_fd_(input_fd) {
  from_terminal_ =
      terminal_.available() && isatty(input_fd_) == 1 && terminal_.same_device(input_fd_);
}

std::optional<screen::KeyCode> TerminalKeyboard::read_key() {
  flush_output();
  if (!from_terminal_) {
    if (!hold_stream_byte(std::nullopt)) return std::nullopt;
    const std::uint8_t byte = *held_;
    held_.reset();
    if (byte != 0) return byte;
    // DOS hands an extended key over as 0 and then its scan code.
    if (!hold_stream_byte(std::nullopt)) return std::nullopt;
    const auto scan = static_cast<screen::KeyCode>(*held_ << 8);
    held_.reset();
    return scan;
  }
  for (;;) {
    if (auto event = decoder_.next_event()) {
      if (event->is_break) return std::nullopt;
      return event->code;
    }
    if (ended_) return std::nullopt;
    if (!decoder_.in_sequence()) {
      pull(std::nullopt);
    } else if (pull(kEscapeWait) == Terminal::Input::kTimeout) {
      decoder_.timeout();
    }
  }
}

bool TerminalKeyboard::key_waiting(std::chrono::milliseconds timeout) {
  flush_output();
  if (!from_terminal_) return hold_stream_byte(timeout);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (decoder_.has_event()) return true;
    if (ended_) return false;
    if (decoder_.in_sequence()) {
      // A key has begun to arrive; what it is takes at most the escape wait to tell, even when
      // the caller only wanted a look.
      if (pull(kEscapeWait) == Terminal::Input::kTimeout) decoder_.timeout();
      continue;
    }
    const auto left =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()),
                 std::chrono::milliseconds{0});
    if (pull(left) == Terminal::Input::kTimeout) return false;
  }
}

bool TerminalKeyboard::take_break() {
  if (!from_terminal_) return false;
  // One look at the terminal, without waiting: what has arrived goes to the decoder.
  if (!decoder_.has_event() && !ended_) pull(std::chrono::milliseconds{0});
  return decoder_.take_break_event();
}

Terminal::Input TerminalKeyboard::pull(std::optional<std::chrono::milliseconds> timeout) {
  const Terminal::Input state = terminal_.wait_input(timeout);
  if (state == Terminal::Input::kReady) {
    const std::string bytes = terminal_.take_pending();
    decoder_.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  } else if (state == Terminal::Input::kEnd) {
    decoder_.timeout();
    ended_ = true;
  }
  return state;
}

bool TerminalKeyboard::hold_stream_byte(std::optional<std::chrono::milliseconds> timeout) {
  if (held_) return true;
  if (ended_) return false;
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  for (;;) {
    pollfd p{input_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, poll_milliseconds(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    std::uint8_t byte = 0;
    const ssize_t n = ready > 0 ? ::read(input_fd_, &byte, 1) : -1;
    if (n == 1) {
      held_ = byte;
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    ended_ = true;
    return false;
  }
}

void TerminalKeyboard::flush_output() {
  console_.flush();
  video_.flush();
}

}  // namespace host
