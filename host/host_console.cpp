// DOS standard output on the host. At direct mode's terminal the shadow's console driver carries
// the bytes out and the terminal is shown what it did. At another terminal the bytes go through
// the same escape parser, so that terminal receives exactly the sequences the driver carries
// out: a sequence the driver ignores (private modes, device reports) is dropped rather than
// handed to a terminal that would act on it. Control bytes the driver shows as PC symbols
// become those glyphs.
#include "host/host_console.h"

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

// The final bytes of the sequences the console driver carries out.
constexpr std::string_view kDriverFinals = "HfABCDJKmsu";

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
  if (kDriverFinals.find(static_cast<char>(final_byte)) == std::string_view::npos) return;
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
  // DOS's console driver homes the cursor when it clears the screen; a terminal does not.
  if (final_byte == 'J' && first == 2) out += "\x1b[H";
}

HostConsole::HostConsole(Terminal& terminal, TerminalVideo& video, int output_fd, int error_fd)
    : terminal_(terminal), video_(video), output_fd_(output_fd), error_fd_(error_fd) {
  examine_output();
}

HostConsole::~HostConsole() { flush(); }

void HostConsole::write(std::span<const std::uint8_t> bytes) {
  switch (target_) {
    case Target::kTerminal:
      if (line_feed_returns_) {
        write_with_returns(bytes);
      } else {
        video_.write_console(bytes);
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
  } else {
    // Not in raw mode: that terminal's own settings act on the bytes.
    target_ = Target::kOtherTerminal;
  }
  line_feed_returns_ = target_ == Target::kTerminal && terminal_.ends_lines_with_cr_lf();
}

void HostConsole::write_with_returns(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kReturnAndFeed[] = {'\r', '\n'};
  while (!bytes.empty()) {
    const auto feed = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
    video_.write_console(bytes.first(static_cast<std::size_t>(feed - bytes.begin())));
    if (feed == bytes.end()) return;
    video_.write_console(kReturnAndFeed);
    bytes = bytes.subspan(static_cast<std::size_t>(feed - bytes.begin()) + 1);
  }
}

void HostConsole::write_out(std::string_view bytes) {
  if (!bytes.empty() && before_output_) before_output_();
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
