// Local date and time from the host. Each call reads the clock afresh, so a program that polls
// the seconds (its timed waits do) sees them turn exactly when the host's do.
#include "host/system_clock.h"

#include <time.h>

namespace host {
namespace {

struct Now {
  tm local{};
  long nanoseconds = 0;
};

Now now() {
  Now n;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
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
