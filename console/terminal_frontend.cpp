#include "console/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "screen/terminal_codes.h"

namespace console {
namespace {

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The last bytes (leaving the alternate screen) are waited for this long at most.
constexpr std::chrono::milliseconds kLastWriteBound{1000};

}  // namespace

class TerminalFrontend::OutputWatch final : public FdWatch {
 public:
  explicit OutputWatch(TerminalFrontend& frontend) : frontend_(frontend) {}
  int fd() const override { return frontend_.write_fd_; }
  short events() const override { return frontend_.unsent_.empty() ? 0 : POLLOUT; }
  void ready(short) override {
    frontend_.flush();
    // The frame held back meanwhile is due now.
    if (frontend_.unsent_.empty()) frontend_.frame_due_ = Clock::now();
  }

 private:
  TerminalFrontend& frontend_;
};

TerminalFrontend::TerminalFrontend(int input_fd, int output_fd, CastRecorder* recorder)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      recorder_(recorder),
      output_watch_(std::make_unique<OutputWatch>(*this)) {
  write_fd_ = output_fd_;
  if (const char* device = isatty(output_fd_) ? ttyname(output_fd_) : nullptr) {
    own_output_fd_ = open(device, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own_output_fd_ >= 0) write_fd_ = own_output_fd_;
  }
  if (own_output_fd_ < 0) {
    saved_output_flags_ = fcntl(output_fd_, F_GETFL);
    if (saved_output_flags_ >= 0) fcntl(output_fd_, F_SETFL, saved_output_flags_ | O_NONBLOCK);
  }
  renderer_.set_charset(screen::terminal_codes::locale_charset());
  if (tcgetattr(input_fd_, &saved_) == 0) {
    saved_valid_ = true;
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd_, TCSADRAIN, &raw);
  }
  write_out(kEnter);
  read_size();
}

TerminalFrontend::~TerminalFrontend() {
  // The host, and its loop, are gone by now.
  restore();
  if (own_output_fd_ >= 0) close(own_output_fd_);
  if (saved_output_flags_ >= 0) fcntl(output_fd_, F_SETFL, saved_output_flags_);
}

void TerminalFrontend::restore() {
  if (!saved_valid_) return;
  write_out(kLeave);
  flush_within(kLastWriteBound);
  // Settings change after the bytes before them have gone, unless the terminal takes nothing:
  // then at once, since waiting for it would be waiting for ever.
  int queued = 0;
  const bool drained = unsent_.empty() && ioctl(write_fd_, TIOCOUTQ, &queued) == 0 && queued == 0;
  tcsetattr(input_fd_, drained ? TCSADRAIN : TCSANOW, &saved_);
  saved_valid_ = false;
}

void TerminalFrontend::attach(ConsoleHost& host) {
  host_ = &host;
  bells_rung_ = host.screen().bell_count();
  host.loop().watch(*this);
  host.loop().watch(*output_watch_);
}

std::optional<Clock::time_point> TerminalFrontend::deadline() const { return frame_due_; }

void TerminalFrontend::tick() {
  if (host_ == nullptr) return;
  // Comparing the screen with what is shown is cheap, so every round may end in a frame; the
  // interval only keeps a flood from costing a frame per read.
  const auto now = Clock::now();
  // The last frame has not all gone: the next waits for the terminal (see OutputWatch).
  if (!unsent_.empty()) {
    frame_due_.reset();
    return;
  }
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
  const auto [rows, columns] = read_size();
  if (recorder_ != nullptr) recorder_->resized(columns, rows);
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

std::pair<int, int> terminal_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {screen::kModeRows, screen::kColumns};
}

std::pair<int, int> TerminalFrontend::read_size() {
  const std::pair<int, int> size = terminal_size(output_fd_);
  renderer_.resize(size.first, size.second);
  return size;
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
  write_out(frame);
  return true;
}

void TerminalFrontend::write_out(std::string_view bytes) {
  if (recorder_ != nullptr) recorder_->output(bytes);
  unsent_.append(bytes);
  flush();
}

void TerminalFrontend::flush() {
  std::size_t sent = 0;
  while (sent < unsent_.size()) {
    const ssize_t put = write(write_fd_, unsent_.data() + sent, unsent_.size() - sent);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The terminal is gone: nothing will ever take the rest.
    sent = unsent_.size();
  }
  unsent_.erase(0, sent);
}

void TerminalFrontend::flush_within(std::chrono::milliseconds most) {
  const Clock::time_point end = Clock::now() + most;
  flush();
  while (!unsent_.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return;
    pollfd out{write_fd_, POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    flush();
  }
}

}  // namespace console
