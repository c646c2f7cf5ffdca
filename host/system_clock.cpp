// Local date and time from the host. Each call reads the clock afresh, so a program that polls
// the seconds (its timed waits do) sees them turn exactly when the host's do.
//
// DOSDECK_CLOCK (seconds since 1970) sets the moment the clock shows when the program starts;
// from there it runs on with the host's, so timed waits still end. A screen that shows the
// time (the menu's clock) then comes out the same in every run: the README's pictures.
#include "host/system_clock.h"

#include <time.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace host {
namespace {

struct Now {
  tm local{};
  long nanoseconds = 0;
};

struct SetStart {
  time_t seconds;
  std::chrono::steady_clock::time_point at;
};

std::optional<SetStart> set_start() {
  const char* value = std::getenv("DOSDECK_CLOCK");
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc{} || end != text.data() + text.size() || seconds < 0) return std::nullopt;
  return SetStart{static_cast<time_t>(seconds), std::chrono::steady_clock::now()};
}

Now now() {
  static const std::optional<SetStart> start = set_start();
  Now n;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (start) {
    const auto run = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start->at);
    ts.tv_sec = start->seconds + static_cast<time_t>(run.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(run.count() % 1'000'000'000);
  }
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &n.local);
  n.nanoseconds = ts.tv_nsec;
  return n;
}

}  // namespace

dos::DosTime SystemClock::time() {
  const Now n = now();
  dos::DosTime t;
  t.hour = static_cast<std::uint8_t>(n.local.tm_hour);
  t.minute = static_cast<std::uint8_t>(n.local.tm_min);
  // A leap second shows as the 59th, as a PC clock never reads 60.
  t.second = static_cast<std::uint8_t>(n.local.tm_sec > 59 ? 59 : n.local.tm_sec);
  t.hundredths = static_cast<std::uint8_t>(n.nanoseconds / 10'000'000);
  return t;
}

dos::DosDate SystemClock::date() {
  const Now n = now();
  dos::DosDate d;
  d.year = static_cast<std::uint16_t>(n.local.tm_year + 1900);
  d.month = static_cast<std::uint8_t>(n.local.tm_mon + 1);
  d.day = static_cast<std::uint8_t>(n.local.tm_mday);
  d.weekday = static_cast<std::uint8_t>(n.local.tm_wday);
  return d;
}

std::chrono::milliseconds SystemClock::steady() {
  // The monotonic clock is read in user space (the vDSO): no system call.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace host
