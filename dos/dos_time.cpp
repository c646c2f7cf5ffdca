// Host seconds to DOS stamp words and back, through the local time zone.
#include "dos/dos_time.h"

namespace dos {

FileStamp stamp_from_host(std::time_t seconds) {
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return kEarliestStamp;
  const int year = local.tm_year + 1900;
  if (year < 1980) return kEarliestStamp;
  if (year > 2107) return kLatestStamp;
  // A leap second (60) is the last two-second unit of its minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return make_stamp(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, second);
}

std::time_t host_from_stamp(FileStamp stamp) {
  std::tm local{};
  local.tm_year = stamp.year() - 1900;
  local.tm_mon = stamp.month() - 1;
  local.tm_mday = stamp.day();
  local.tm_hour = stamp.hour();
  local.tm_min = stamp.minute();
  local.tm_sec = stamp.second();
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace dos
