// Keys from standard input, decoded at the terminal and taken as they are from a file or pipe.
//
// A file or pipe is read one byte per key, as DOS reads it: the rest of the input stays where
// it is, so a program started later on the same standard input reads on from the right place.
// The terminal is read in whole chunks, since its bytes are only ever ours.
//
// Lines in a file or pipe end as the host's text files do: LF, CR LF or CR is one Enter, so a
// script's answers reach a line input or a key read as typed at the keyboard.
#include "host/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <thread>
#include <utility>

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
    if (hold_stream_byte(std::nullopt) != StreamWait::kByte) {
      break_typed_ = false;
      return std::nullopt;
    }
    const std::uint8_t byte = *held_;
    held_.reset();
    if (byte == '\r' || byte == '\n') {
      // The LF of a CR LF is part of the same line end.
      line_end_open_ = byte == '\r';
      return screen::keys::kEnter;
    }
    if (byte != 0) return byte;
    // DOS hands an extended key over as 0 and then its scan code.
    if (hold_stream_byte(std::nullopt) != StreamWait::kByte) {
      break_typed_ = false;
      return std::nullopt;
    }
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
  if (!from_terminal_) return hold_stream_byte(timeout) != StreamWait::kNothing;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (decoder_.has_event()) return true;
    if (ended_) {
      // A terminal that went away has nothing more to say: the wait is only a wait.
      std::this_thread::sleep_until(deadline);
      return false;
    }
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

bool TerminalKeyboard::standard_input_is_console() const { return isatty(input_fd_) == 1; }

bool TerminalKeyboard::take_break() {
  if (!from_terminal_) {
    look_for_typed_break(std::chrono::milliseconds{0});
    return std::exchange(break_typed_, false);
  }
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

TerminalKeyboard::StreamWait TerminalKeyboard::hold_stream_byte(
    std::optional<std::chrono::milliseconds> timeout) {
  if (held_) return StreamWait::kByte;
  // At the end of the input a read is a break at once; a timed wait still waits.
  if (ended_ && !timeout) return StreamWait::kNothing;
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  for (;;) {
    if (break_typed_) return StreamWait::kBreak;
    // Without raw mode the terminal's own Ctrl-C is a signal, and nothing needs watching.
    const bool watch_terminal = terminal_.raw() && terminal_.descriptor() >= 0;
    if (watch_terminal && terminal_.has_pending()) {
      look_for_typed_break(std::chrono::milliseconds{0});
      continue;
    }
    // A descriptor of -1 is passed over, so an ended input with nothing to watch only sleeps.
    std::array<pollfd, 2> watched{{{ended_ ? -1 : input_fd_, POLLIN, 0},
                                   {watch_terminal ? terminal_.descriptor() : -1, POLLIN, 0}}};
    const int ready = poll(watched.data(), watched.size(), poll_milliseconds(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return StreamWait::kNothing;
    if (ready > 0 && watched[1].revents != 0) {
      look_for_typed_break(std::chrono::milliseconds{0});
      if (watched[0].revents == 0) continue;
    }
    if (ended_) continue;
    std::uint8_t byte = 0;
    const ssize_t n = ready > 0 ? ::read(input_fd_, &byte, 1) : -1;
    if (n == 1) {
      if (std::exchange(line_end_open_, false) && byte == '\n') continue;
      held_ = byte;
      return StreamWait::kByte;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    ended_ = true;
    if (!deadline) return StreamWait::kNothing;
  }
}

void TerminalKeyboard::look_for_typed_break(std::chrono::milliseconds wait) {
  if (!terminal_.raw() || terminal_.wait_input(wait) != Terminal::Input::kReady) return;
  const std::string bytes = terminal_.take_pending();
  decoder_.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  decoder_.timeout();
  // Other keys typed there have no reader: the program's keys come from its input.
  while (auto event = decoder_.next_event()) {
    if (event->is_break) break_typed_ = true;
  }
}

void TerminalKeyboard::flush_output() {
  console_.flush();
  video_.flush();
}

}  // namespace host
