// The date and time a .COM program sees: the machine's clock, moved by what the program set.
// DOS lets a program set the date and time (functions 2Bh, 2Dh, and the BIOS's clock through
// interrupt 1Ah); the host's clock is the host's, so the setting is kept here as an offset for
// the rest of the program's run, and every read of the date, the time or the tick count
// follows it. The next program starts from the host's clock again.
#pragma once

#include <cstdint>

#include "dos/clock.h"

namespace com {

struct DateAndTime {
  dos::DosDate date;
  dos::DosTime time;
};

// The PC's timer counts 1,573,040 ticks a day (about 18.2 a second).
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// Whether DOS takes the date (years 1980 to 2099) or the time of day.
bool valid_date(int year, int month, int day);
bool valid_time(int hour, int minute, int second, int hundredths);

class ProgramClock {
 public:
  explicit ProgramClock(dos::Clock& clock) : clock_(clock) {}

  DateAndTime now();
  // The date changes, the time of day runs on; false (nothing changed) for a date DOS refuses.
  bool set_date(int year, int month, int day);
  // The time of day changes, the date stays; false for a time DOS refuses.
  bool set_time(int hour, int minute, int second, int hundredths);

  // Timer ticks since midnight, and whether a midnight passed since they were last read: the
  // flag the BIOS hands over once. DOS reads the ticks itself, so a program's first read finds
  // the flag taken.
  struct Ticks {
    std::uint32_t count;
    bool midnight;
  };
  Ticks ticks();
  // Sets the time of day to that of the tick count (past a day's count: the day's end).
  void set_ticks(std::uint32_t count);

 private:
  // Hundredths of a second since 1 January 1980, on the host's clock.
  std::int64_t host_hundredths();

  dos::Clock& clock_;
  std::int64_t offset_ = 0;  // hundredths, added to the host's clock
  std::int64_t day_read_ = -1;
};

}  // namespace com
