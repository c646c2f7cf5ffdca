// DOS standard output on the host. At direct mode's terminal the shadow's console driver carries
// the bytes out and the terminal is shown what it did; at the console host's terminal the host's
// screen model does, the bytes unchanged on the way. At another terminal the bytes go through
// the same escape parser, so that terminal receives exactly the sequences the driver carries
// out: a sequence the driver ignores (private modes, device reports) is dropped rather than
// handed to a terminal that would act on it. Control bytes the driver shows as PC symbols
// become those glyphs.
#include "host/host_console.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "host/write_fully.h"
#include "screen/cp437.h"

namespace host {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Whether `fd` is the pseudo-terminal the console host runs its command in (a terminal nested
// inside it, such as a multiplexer's, is another device).
bool is_host_terminal(int fd, std::uint64_t host_terminal) {
  struct stat status {};
  return host_terminal != 0 && fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) &&
         static_cast<std::uint64_t>(status.st_rdev) == host_terminal;
}

bool ends_lines_with_cr_lf(int fd) {
  termios modes{};
  return tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

bool passes_as_control(std::uint8_t control) {
  switch (control) {
    case 0x07:  // BEL
    case 0x08:  // BS
    case 0x09:  // TAB
    case 0x0A:  // LF
    case 0x0D:  // CR
      return true;
    default:
      return false;
  }
}

}  // namespace

void HostConsole::Translator::translate(std::span<const std::uint8_t> bytes, std::string& out) {
  out_ = &out;
  parser_.feed(bytes, *this);
  out_ = nullptr;
}

void HostConsole::Translator::print(std::uint8_t ch) {
  screen::cp437::append_glyph(*out_, ch, charset_);
}

void HostConsole::Translator::execute(std::uint8_t control) {
  if (passes_as_control(control)) {
    *out_ += static_cast<char>(control);
  } else {
    screen::cp437::append_glyph(*out_, control, charset_);
  }
}

void HostConsole::Translator::csi_dispatch(std::span<const int> params, std::uint8_t final_byte) {
  // The driver answers a device report itself, into the keyboard buffer; the terminal would
  // answer into the program's input instead, where no key was typed.
  if (!screen::driver_carries_out(final_byte) || final_byte == 'n') return;
  const int first = params.empty() ? -1 : params[0];
  std::string& out = *out_;
  // The driver knows erasing below, above and all; nothing else.
  if (final_byte == 'J' && first > 2) return;
  if (final_byte == 'K') {
    // The driver erases to the end of the line whatever the parameter says.
    out += "\x1b[K";
    return;
  }
  out += "\x1b[";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ';';
    if (params[i] >= 0) {
      char digits[12];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, params[i]);
      (void)ec;
      out.append(digits, end);
    }
  }
  out += static_cast<char>(final_byte);
  // DOS's console driver homes the cursor when it clears the screen, and puts it at the start
  // of its row when it inserts or deletes rows; a terminal need not.
  if (final_byte == 'J' && first == 2) out += "\x1b[H";
  if (final_byte == 'L' || final_byte == 'M') out += '\r';
}

HostConsole::HostConsole(Terminal& terminal, TerminalVideo& video, int output_fd, int error_fd,
                         BiosClient* bios)
    : terminal_(terminal), video_(video), bios_(bios), output_fd_(output_fd), error_fd_(error_fd) {
  examine_output();
}

HostConsole::~HostConsole() { flush(); }

void HostConsole::write(std::span<const std::uint8_t> bytes) {
  switch (target_) {
    case Target::kTerminal:
      if (line_feed_returns_) {
        write_with_returns(bytes, [this](std::span<const std::uint8_t> part) { video_.write_console(part); });
      } else {
        video_.write_console(bytes);
      }
      return;
    case Target::kConsoleHost:
      if (line_feed_returns_) {
        write_with_returns(bytes, [this](std::span<const std::uint8_t> part) { bios_->console_output(part); });
      } else {
        bios_->console_output(bytes);
      }
      return;
    case Target::kOtherTerminal:
      translator_.translate(bytes, buffer_);
      break;
    case Target::kRaw:
      buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
  }
  if (buffer_.size() >= kBufferSize) flush();
}

void HostConsole::flush() {
  if (target_ == Target::kTerminal) {
    video_.flush();
    return;
  }
  if (target_ == Target::kConsoleHost) {
    bios_->sync();
    return;
  }
  write_out(buffer_);
  buffer_.clear();
}

void HostConsole::standard_output_changed() {
  examine_output();
  translator_.reset();
  output_failure_ = dos::DosError::kNone;
}

void HostConsole::error_line(std::span<const std::uint8_t> line) {
  if (!terminal_.available() || terminal_.same_device(error_fd_)) return;
  std::string text;
  for (const std::uint8_t byte : line) screen::cp437::append_utf8(text, byte);
  text += '\n';
  // Standard error closed or full: the screen showed the line all the same.
  (void)write_fully(error_fd_, text);
}

void HostConsole::examine_output() {
  if (isatty(output_fd_) != 1) {
    target_ = Target::kRaw;
  } else if (terminal_.available() && terminal_.same_device(output_fd_)) {
    target_ = Target::kTerminal;
  } else if (bios_ != nullptr && !bios_->broken() && is_host_terminal(output_fd_, bios_->host_terminal())) {
    target_ = Target::kConsoleHost;
  } else {
    // Not in raw mode: that terminal's own settings act on the bytes.
    target_ = Target::kOtherTerminal;
  }
  line_feed_returns_ = (target_ == Target::kTerminal && terminal_.ends_lines_with_cr_lf()) ||
                       (target_ == Target::kConsoleHost && ends_lines_with_cr_lf(output_fd_));
}

template <typename Sink>
void HostConsole::write_with_returns(std::span<const std::uint8_t> bytes, Sink&& to) {
  static constexpr std::uint8_t kReturnAndFeed[] = {'\r', '\n'};
  while (!bytes.empty()) {
    const auto feed = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
    to(bytes.first(static_cast<std::size_t>(feed - bytes.begin())));
    if (feed == bytes.end()) return;
    to(std::span<const std::uint8_t>(kReturnAndFeed));
    bytes = bytes.subspan(static_cast<std::size_t>(feed - bytes.begin()) + 1);
  }
}

void HostConsole::write_out(std::string_view bytes) {
  while (!bytes.empty() && output_failure_ == dos::DosError::kNone) {
    const ssize_t n = ::write(output_fd_, bytes.data(), bytes.size());
    ++write_calls_;
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Output DOS cannot deliver (a full disk, a closed pipe) is dropped; whoever pointed
      // standard output there asks whether it all arrived.
      output_failure_ = n == 0 ? dos::DosError::kDiskFull : dos::last_dos_error();
    }
  }
}

}  // namespace host
