// The DOS clock (function 2Ah and 2Ch): local date and time of day, and a steady count of
// milliseconds for spacing out what a busy program does every so often.
#pragma once

#include <chrono>
#include <cstdint>

namespace dos {

struct DosTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

struct DosDate {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t weekday = 2;  // 0 is Sunday; 1 January 1980 was a Tuesday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosTime time() = 0;
  virtual DosDate date() = 0;
  // Milliseconds since some fixed moment, on a clock that setting the time of day does not
  // move. Read often on busy paths: it must cost no system call.
  virtual std::chrono::milliseconds steady() = 0;
};

}  // namespace dos
