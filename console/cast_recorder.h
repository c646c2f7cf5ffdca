// CastRecorder: what dosdeck draws on the user's terminal, kept as an asciicast (version 2)
// file that a player replays: a header line (the format's version, the terminal's width and
// height, the start's time), then one line per write, [seconds since the start, "o", text],
// and [seconds, "r", "WIDTHxHEIGHT"] when the terminal changes its size. Only output: the
// user's keys are never written. Lines are gathered in memory and written 64 KiB at a time (or
// when a second has passed), so recording adds no system call to a frame.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class CastRecorder {
 public:
  using Clock = std::chrono::steady_clock;

  // Records into `fd` (the recorder closes it); `timestamp`, seconds since 1970, goes in the
  // header when given.
  CastRecorder(int fd, int width, int height, std::optional<long long> timestamp);
  ~CastRecorder();
  CastRecorder(const CastRecorder&) = delete;
  CastRecorder& operator=(const CastRecorder&) = delete;

  void output(std::string_view bytes);
  void resized(int width, int height);
  // Writes what is gathered; false once a write has failed (the rest is then dropped).
  bool flush();
  bool ok() const { return ok_; }

 private:
  void event(char kind, std::string_view text);

  int fd_;
  Clock::time_point start_;
  Clock::time_point last_write_;
  std::string gathered_;
  bool ok_ = true;
};

// The header's timestamp: SOURCE_DATE_EPOCH where it is set (a recording that must come out the
// same each time), else the time now.
std::optional<long long> cast_timestamp(const char* source_date_epoch);

}  // namespace console
