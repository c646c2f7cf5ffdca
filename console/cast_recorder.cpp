/*
 * Sets up an asciicast recording. The constructor buffers the header line; output() and resized()
 * append event lines through event(), which times each from start_ and flushes once 64 KiB gather
 * or a second has passed since the last write. flush() writes the whole buffer, retrying on EINTR,
 * and after a failed write clears ok_, so later events are ignored. The destructor flushes what
 * remains and closes the descriptor.
 */
#include "console/cast_recorder.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

namespace console {
namespace {

constexpr std::size_t kWriteAt = 64 * 1024;
constexpr std::chrono::seconds kWriteEvery{1};

}  // namespace

CastRecorder::CastRecorder(int fd, int width, int height, std::optional<long long> timestamp)
    : fd_(fd), start_(Clock::now()), last_write_(start_) {
  nlohmann::ordered_json header = {{"version", 2}, {"width", width}, {"height", height}};
  if (timestamp) header["timestamp"] = *timestamp;
  gathered_ = header.dump();
  gathered_ += '\n';
}

CastRecorder::~CastRecorder() {
  flush();
  if (fd_ >= 0) close(fd_);
}

void CastRecorder::output(std::string_view bytes) {
  if (!bytes.empty()) event('o', bytes);
}

void CastRecorder::resized(int width, int height) {
  std::string size = std::to_string(width);
  size += 'x';
  size += std::to_string(height);
  event('r', size);
}

void CastRecorder::event(char kind, std::string_view text) {
  if (!ok_) return;
  const auto now = Clock::now();
  // Microseconds, as players read them; a double would print with a dozen noisy digits.
  const long long micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
  std::array<char, 32> seconds{};
  // Fixed with six decimals: 1234567 microseconds prints as 1.234567.
  const auto [end, ec] = std::to_chars(seconds.data(), seconds.data() + seconds.size(),
                                       static_cast<double>(micros) / 1e6, std::chars_format::fixed, 6);
  gathered_ += '[';
  gathered_.append(seconds.data(), ec == std::errc{} ? end : seconds.data());
  gathered_ += ", \"";
  gathered_ += kind;
  gathered_ += "\", ";
  // The terminal's bytes are UTF-8; a byte that is not (a program's raw output) becomes U+FFFD.
  gathered_ += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  gathered_ += "]\n";
  // The second is checked only when an event arrives, so an idle recording keeps its lines until
  // the next event or the destructor.
  if (gathered_.size() >= kWriteAt || now - last_write_ >= kWriteEvery) flush();
}

bool CastRecorder::flush() {
  // Reset even when nothing is written, so the one-second interval counts from this call.
  last_write_ = Clock::now();
  std::size_t sent = 0;
  while (ok_ && sent < gathered_.size()) {
    const ssize_t put = write(fd_, gathered_.data() + sent, gathered_.size() - sent);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of zero bytes or any error other than EINTR stops the recording; the buffer is
      // cleared either way.
      ok_ = false;
    }
  }
  gathered_.clear();
  return ok_;
}

std::optional<long long> cast_timestamp(const char* source_date_epoch) {
  if (source_date_epoch != nullptr) {
    const std::string_view text(source_date_epoch);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a whole non-negative number counts: "12x" or "-5" falls back to the current time.
    if (ec == std::errc{} && end == text.data() + text.size() && value >= 0) return value;
  }
  return static_cast<long long>(std::time(nullptr));
}

}  // namespace console
