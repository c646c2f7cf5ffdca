#include "console/terminal_frontend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "screen/terminal_codes.h"

namespace console {
namespace {

// A frame at most this often while the program writes: a flood of output costs one frame per
// interval, not one per read.
constexpr std::chrono::milliseconds kFrameInterval{16};

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace

TerminalFrontend::TerminalFrontend(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
  renderer_.set_charset(screen::terminal_codes::locale_charset());
  if (tcgetattr(input_fd_, &saved_) == 0) {
    saved_valid_ = true;
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd_, TCSADRAIN, &raw);
  }
  write_all(kEnter);
  read_size();
}

TerminalFrontend::~TerminalFrontend() { restore(); }

void TerminalFrontend::restore() {
  if (!saved_valid_) return;
  write_all(kLeave);
  tcsetattr(input_fd_, TCSADRAIN, &saved_);
  saved_valid_ = false;
}

void TerminalFrontend::attach(ConsoleHost& host) {
  host_ = &host;
  bells_rung_ = host.screen().bell_count();
  host.loop().watch(*this);
}

std::optional<Clock::time_point> TerminalFrontend::deadline() const { return frame_due_; }

void TerminalFrontend::tick() {
  if (host_ == nullptr) return;
  // Comparing the screen with what is shown is cheap, so every round may end in a frame; the
  // interval only keeps a flood from costing a frame per read.
  const auto now = Clock::now();
  if (host_->running() && !redraw_ && now - last_frame_ < kFrameInterval) {
    frame_due_ = last_frame_ + kFrameInterval;
    return;
  }
  // Only a frame drawn starts an interval: a round that changed nothing (the user's key on its
  // way in) must not hold back the frame with its echo.
  if (draw()) {
    last_frame_ = now;
    frame_due_ = now + kFrameInterval;
  } else {
    frame_due_.reset();
  }
}

void TerminalFrontend::resized() {
  read_size();
  redraw_ = true;
  frame_due_ = Clock::now();
}

void TerminalFrontend::ready(short revents) {
  std::array<char, 4096> buffer;
  const ssize_t got = read(input_fd_, buffer.data(), buffer.size());
  if (got > 0) {
    host_->user_keys(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    return;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal is gone (or gave an end of input): no more keys, the program goes on.
  (void)revents;
  input_open_ = false;
}

void TerminalFrontend::read_size() {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    renderer_.resize(size.ws_row, size.ws_col);
  } else {
    renderer_.resize(screen::kModeRows, screen::kColumns);
  }
}

bool TerminalFrontend::draw() {
  if (redraw_) renderer_.invalidate();
  redraw_ = false;
  screen::ScreenModel& screen = host_->screen();
  std::string frame = renderer_.frame(screen, screen.take_damage(), screen.cursor());
  // The bell is a sound, not a cell: the user's terminal rings it as often as the screen did,
  // at most three times a frame (a dropped pop-up's signal) so a flood of bells stays short.
  const int bells = screen.bell_count();
  frame.append(static_cast<std::size_t>(std::min(bells - bells_rung_, kMostBellsPerFrame)), '\a');
  bells_rung_ = bells;
  if (frame.empty()) return false;
  write_all(frame);
  return true;
}

void TerminalFrontend::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(output_fd_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace console
