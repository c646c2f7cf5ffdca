// The terminal device, its raw mode and its buffers. Putting the terminal back has to work
// from a signal handler too, so every terminal in raw mode is entered in a small process-wide
// table of plain data (its descriptor and both sets of modes) that the handlers read with
// async-signal-safe calls only; it is the one piece of state that is not per object, because
// a signal is not.
#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/write_fully.h"

namespace host {
namespace {

// What any end of the process writes after the modes: cancel a sequence cut off mid-way, plain
// colours, a visible cursor, the whole screen as the scroll region (cursor kept in place).
constexpr std::string_view kResetString =
    "\x18\x1b[0m\x1b[?25h\x1b"
    "7\x1b[r\x1b"
    "8";
constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::size_t kOutputLimit = 64 * 1024;
constexpr std::size_t kReadChunk = 4096;

constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";

struct RawEntry {
  std::atomic<int> fd{-1};
  std::atomic<bool> alternate{false};
  std::atomic<bool> plain{false};
  termios saved{};
  termios raw{};
  Terminal* owner = nullptr;  // for the end of the process, never touched by handlers
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<RawEntry, 8> g_raw_terminals;

// An end of the process also leaves the alternate screen, so that the user gets their own
// screen back; a stop keeps it, as the drawing goes on there after the continue.
void restore_all_from_handler(bool ending) {
  for (auto& entry : g_raw_terminals) {
    const int fd = entry.fd.load(std::memory_order_acquire);
    if (fd < 0) continue;
    tcsetattr(fd, TCSANOW, &entry.saved);
    if (entry.plain.load(std::memory_order_acquire)) continue;
    if (ending && entry.alternate.load(std::memory_order_acquire)) {
      (void)write_fully(fd, kLeaveAlternate);
    }
    (void)write_fully(fd, kResetString);
  }
}

void raw_again_from_handler() {
  for (auto& entry : g_raw_terminals) {
    const int fd = entry.fd.load(std::memory_order_acquire);
    if (fd >= 0) tcsetattr(fd, TCSANOW, &entry.raw);
  }
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT,
                                  SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

void install(int signal_number, void (*handler)(int)) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0) return;
  // A signal the process ignores, or one someone else already handles, is left to them.
  if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void set_default(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

com::HeldSignals g_held_signals;

// The signals that come from outside (a user's kill, timeout, a terminal that went away), as
// against the faults of the process itself, which never wait.
bool may_be_held(int signal_number) {
  return signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGINT;
}

void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  if (may_be_held(signal_number) && g_held_signals.hold(signal_number)) {
    errno = saved_errno;
    return;
  }
  restore_all_from_handler(true);
  set_default(signal_number);
  // Blocked while the handler runs, so it is delivered with the default action on return.
  raise(signal_number);
  errno = saved_errno;
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  restore_all_from_handler(false);
  set_default(signal_number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until it is continued
  install(signal_number, on_stop_signal);
  raw_again_from_handler();
  errno = saved_errno;
}

void on_continue_signal(int) {
  const int saved_errno = errno;
  raw_again_from_handler();
  errno = saved_errno;
}

void restore_all_at_exit() {
  for (auto& entry : g_raw_terminals) {
    if (entry.owner != nullptr) entry.owner->restore();
  }
}

void install_process_hooks_once() {
  static const bool installed = [] {
    for (int s : kEndingSignals) install(s, on_ending_signal);
    install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_continue_signal);
    std::atexit(restore_all_at_exit);
    return true;
  }();
  (void)installed;
}

// With every entry taken (never so in one program), the terminal is still put back by its
// owner; only a signal's end would leave it raw.
void register_raw(Terminal* owner, int fd, const termios& saved, const termios& raw,
                  bool alternate, bool plain) {
  for (auto& entry : g_raw_terminals) {
    if (entry.owner != nullptr) continue;
    entry.saved = saved;
    entry.raw = raw;
    entry.alternate.store(alternate, std::memory_order_release);
    entry.plain.store(plain, std::memory_order_release);
    entry.owner = owner;
    entry.fd.store(fd, std::memory_order_release);
    return;
  }
}

void note_alternate(Terminal* owner, bool alternate) {
  for (auto& entry : g_raw_terminals) {
    if (entry.owner == owner) entry.alternate.store(alternate, std::memory_order_release);
  }
}

void unregister_raw(Terminal* owner) {
  for (auto& entry : g_raw_terminals) {
    if (entry.owner != owner) continue;
    entry.fd.store(-1, std::memory_order_release);
    entry.owner = nullptr;
  }
}

int poll_timeout(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

}  // namespace

namespace {

// The controlling terminal by its own name where standard input, output or error is it, so
// that comparing devices later finds them the same; "/dev/tty" itself is a device of its own.
int open_controlling_terminal() {
  for (int std_fd = 0; std_fd <= 2; ++std_fd) {
    if (isatty(std_fd) != 1 || tcgetpgrp(std_fd) < 0) continue;
    char name[256];
    if (ttyname_r(std_fd, name, sizeof name) != 0) continue;
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

com::HeldSignals& held_signals() { return g_held_signals; }

void end_process_by_signal(int signal_number) {
  set_default(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // A signal whose default action is not to end the process: end it the way a shell reports it.
  _exit(128 + signal_number);
}

Terminal::Terminal() : fd_(open_controlling_terminal()), owns_fd_(true) {
  is_terminal_ = fd_ >= 0 && isatty(fd_) == 1;
}

Terminal::Terminal(int fd) : fd_(fd) { is_terminal_ = fd_ >= 0 && isatty(fd_) == 1; }

Terminal::~Terminal() {
  flush();
  restore();
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

bool Terminal::same_device(int other_fd) const {
  struct stat mine {};
  struct stat other {};
  if (fd_ < 0 || fstat(fd_, &mine) != 0 || fstat(other_fd, &other) != 0) return false;
  if (S_ISCHR(mine.st_mode) && S_ISCHR(other.st_mode)) return mine.st_rdev == other.st_rdev;
  return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool Terminal::ends_lines_with_cr_lf() const {
  termios modes{};
  if (raw_) {
    modes = saved_;
  } else if (!is_terminal_ || tcgetattr(fd_, &modes) != 0) {
    return false;
  }
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

std::optional<TerminalPosition> Terminal::size() const {
  winsize size{};
  if (!is_terminal_ || ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalPosition{size.ws_row, size.ws_col};
}

void Terminal::enter_raw() {
  if (raw_ || !is_terminal_) return;
  if (tcgetattr(fd_, &saved_) != 0) {
    is_terminal_ = false;
    return;
  }
  termios raw = saved_;
  // Every key arrives as its bytes at once: no echo, no line editing, no signals from Ctrl-C
  // or Ctrl-Z, no flow control, CR stays CR; and output goes out as written (LF is only LF).
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  install_process_hooks_once();
  register_raw(this, fd_, saved_, raw, alternate_shown_, plain_);
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    unregister_raw(this);
    return;
  }
  raw_ = true;
}

void Terminal::restore() {
  if (!raw_) return;
  flush();
  // Unregistered last: a signal arriving meanwhile restores once more, which does no harm.
  tcsetattr(fd_, TCSANOW, &saved_);
  if (!plain_) write_all(kResetString);
  unregister_raw(this);
  raw_ = false;
}

void Terminal::write(std::string_view bytes) {
  if (fd_ < 0) return;
  out_.append(bytes);
  if (out_.size() >= kOutputLimit) flush();
}

void Terminal::alternate_screen_shown(bool shown) {
  alternate_shown_ = shown;
  note_alternate(this, shown);
}

void Terminal::send(std::string_view bytes) {
  if (fd_ < 0) return;
  if (out_.empty()) {
    enter_raw();
    write_all(bytes);
    return;
  }
  write(bytes);
  flush();
}

void Terminal::flush() {
  if (out_.empty()) return;
  enter_raw();
  write_all(out_);
  out_.clear();
}

void Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty() && !output_broken_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    ++write_calls_;
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      // A terminal that hung up takes nothing more; the program goes on as DOS would.
      output_broken_ = true;
    }
  }
}

Terminal::Input Terminal::wait_input(std::optional<std::chrono::milliseconds> timeout) {
  if (has_pending()) return Input::kReady;
  return read_more(timeout);
}

std::string Terminal::take_pending() {
  std::string taken;
  taken.swap(pending_);
  return taken;
}

Terminal::Input Terminal::read_more(std::optional<std::chrono::milliseconds> timeout) {
  if (fd_ < 0 || input_ended_) return Input::kEnd;
  enter_raw();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, poll_timeout(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Input::kTimeout;
    if (ready < 0) {
      input_ended_ = true;
      return Input::kEnd;
    }
    char chunk[kReadChunk];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_.append(chunk, static_cast<std::size_t>(n));
      return Input::kReady;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    input_ended_ = true;
    return Input::kEnd;
  }
}

std::optional<TerminalPosition> Terminal::query_cursor(std::chrono::milliseconds wait) {
  // Only a terminal can answer; anything else would leave the question unanswered.
  if (!is_terminal_ || input_ended_) return std::nullopt;
  const std::size_t from = pending_.size();
  write(kCursorQuery);
  flush();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (auto position = take_cursor_report(from)) return position;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || read_more(left) != Input::kReady) return std::nullopt;
  }
}

std::optional<TerminalPosition> Terminal::take_cursor_report(std::size_t from) {
  // ESC "[" row ";" col "R", counted from 1; anything around it is typed keys.
  constexpr int kCap = 9999;
  for (std::size_t start = pending_.find('\x1b', from); start != std::string::npos;
       start = pending_.find('\x1b', start + 1)) {
    std::size_t i = start + 1;
    if (i >= pending_.size() || pending_[i] != '[') continue;
    int numbers[2] = {0, 0};
    bool complete = false;
    for (int k = 0; k < 2; ++k) {
      ++i;
      const std::size_t digits_from = i;
      while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') {
        numbers[k] = std::min(numbers[k] * 10 + (pending_[i] - '0'), kCap);
        ++i;
      }
      if (i == digits_from || i >= pending_.size()) break;
      const char expected = k == 0 ? ';' : 'R';
      if (pending_[i] != expected) break;
      complete = k == 1;
    }
    if (!complete) continue;
    pending_.erase(start, i + 1 - start);
    return TerminalPosition{std::max(numbers[0], 1) - 1, std::max(numbers[1], 1) - 1};
  }
  return std::nullopt;
}

}  // namespace host
