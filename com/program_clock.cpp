// Calendar arithmetic on days since 1 January 1980 (a Tuesday), by the civil-from-days method
// over the proleptic Gregorian calendar.
#include "com/program_clock.h"

#include <algorithm>

namespace com {

namespace {

// 8,640,000 hundredths in a day.
constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

std::int64_t days_from_civil(int year, int month, int day) {
  // Counts from March so the leap day falls at a year's end: 1 January gets month index 10 and day
  // of year (153*10+2)/5 = 306. The result is days relative to 1 January 1970; only differences
  // are used here, so that base cancels.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// 3652 days: ten years including the leap years 1972 and 1976.
const std::int64_t kEpochDays = days_from_civil(1980, 1, 1);

dos::DosDate civil_from_days(std::int64_t days_since_1980) {
  const std::int64_t z = days_since_1980 + kEpochDays + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<std::uint8_t>(day_of_year - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // Day 0 is a Tuesday, 2 with Sunday as 0; the second modulo keeps days before 1980 from giving a
  // negative weekday.
  const auto weekday = static_cast<std::uint8_t>(((days_since_1980 + 2) % 7 + 7) % 7);
  return {static_cast<std::uint16_t>(std::clamp<std::int64_t>(year, 0, 0xFFFF)), month, day,
          weekday};
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Rounds toward negative infinity for a positive b: -1 hundredth gives day -1, not 0, so a time
// before 1980 still has a time of day from 0 upward.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

}  // namespace

bool valid_date(int year, int month, int day) {
  return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool valid_time(int hour, int minute, int second, int hundredths) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         hundredths >= 0 && hundredths < 100;
}

std::int64_t ProgramClock::host_hundredths() {
  const dos::DosTime time = clock_.time();
  const dos::DosDate date = clock_.date();
  // Month and day are clamped so an out-of-range host date still yields a day count.
  const int month = std::clamp<int>(date.month, 1, 12);
  const int day = std::clamp<int>(date.day, 1, 31);
  const std::int64_t days = days_from_civil(date.year, month, day) - kEpochDays;
  return days * kHundredthsPerDay + ((time.hour * 60 + time.minute) * 60 + time.second) * 100LL +
         time.hundredths;
}

DateAndTime ProgramClock::now() {
  const std::int64_t at = host_hundredths() + offset_;
  // An `at` of 2 days plus 123456 hundredths gives 3 January 1980, a Thursday, at 00:20:34.56.
  const std::int64_t days = floor_div(at, kHundredthsPerDay);
  std::int64_t rest = at - days * kHundredthsPerDay;
  dos::DosTime time;
  time.hundredths = static_cast<std::uint8_t>(rest % 100);
  rest /= 100;
  time.second = static_cast<std::uint8_t>(rest % 60);
  rest /= 60;
  time.minute = static_cast<std::uint8_t>(rest % 60);
  time.hour = static_cast<std::uint8_t>(rest / 60);
  return {civil_from_days(days), time};
}

bool ProgramClock::set_date(int year, int month, int day) {
  if (!valid_date(year, month, day)) return false;
  const std::int64_t at = host_hundredths() + offset_;
  const std::int64_t days = floor_div(at, kHundredthsPerDay);
  const std::int64_t wanted = days_from_civil(year, month, day) - kEpochDays;
  // Moves the clock by whole days, so the time of day runs on undisturbed.
  offset_ += (wanted - days) * kHundredthsPerDay;
  return true;
}

bool ProgramClock::set_time(int hour, int minute, int second, int hundredths) {
  if (!valid_time(hour, minute, second, hundredths)) return false;
  const std::int64_t at = host_hundredths() + offset_;
  const std::int64_t of_day = at - floor_div(at, kHundredthsPerDay) * kHundredthsPerDay;
  const std::int64_t wanted = ((hour * 60 + minute) * 60 + second) * 100LL + hundredths;
  // Shifts within the current day; the difference can be negative and the date stays.
  offset_ += wanted - of_day;
  return true;
}

ProgramClock::Ticks ProgramClock::ticks() {
  const std::int64_t at = host_hundredths() + offset_;
  const std::int64_t day = floor_div(at, kHundredthsPerDay);
  const std::int64_t of_day = at - day * kHundredthsPerDay;
  // Reports midnight once however many days passed since the last read; a day that moved
  // backwards, or no read yet (a negative day_read_), reports none.
  const bool midnight = day_read_ >= 0 && day > day_read_;
  day_read_ = day;
  return {static_cast<std::uint32_t>(of_day * kTicksPerDay / kHundredthsPerDay), midnight};
}

void ProgramClock::set_ticks(std::uint32_t count) {
  // Counts of a full day or more are held to its last tick; the conversion truncates.
  const std::int64_t of_day =
      std::min<std::int64_t>(count, kTicksPerDay - 1) * kHundredthsPerDay / kTicksPerDay;
  // h is whole seconds of the day: 123456 hundredths gives 1234 seconds, set as 00:20:34 with 56
  // hundredths, the date unchanged.
  const auto h = static_cast<int>(of_day / 100);
  (void)set_time(h / 3600, h / 60 % 60, h % 60, static_cast<int>(of_day % 100));
}

}  // namespace com
