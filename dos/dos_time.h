// The packed date and time words DOS keeps for a file (functions 5700h and 5701h), made from
// and turned into the host's modification time in local time. DOS counts two-second units from
// 1980 to 2107; host times outside that range are held at its ends.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>

namespace dos {

struct FileStamp {
  // Year since 1980 in bits 9-15, month 5-8, day 0-4.
  std::uint16_t date = (1 << 5) | 1;
  // Hours in bits 11-15, minutes 5-10, two-second units 0-4.
  std::uint16_t time = 0;

  // The fields as the words hold them, unchecked: a stamp set by a program may name month 13.
  constexpr int year() const { return 1980 + (date >> 9); }
  constexpr int month() const { return (date >> 5) & 0x0F; }
  constexpr int day() const { return date & 0x1F; }
  constexpr int hour() const { return time >> 11; }
  constexpr int minute() const { return (time >> 5) & 0x3F; }
  // Always even: the word counts two-second units.
  constexpr int second() const { return (time & 0x1F) * 2; }

  // Date word first, then time word, both unsigned: the order in which DOS stamps are newer.
  auto operator<=>(const FileStamp&) const = default;
};

constexpr FileStamp make_stamp(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day),
          static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

inline constexpr FileStamp kEarliestStamp = make_stamp(1980, 1, 1, 0, 0, 0);
inline constexpr FileStamp kLatestStamp = make_stamp(2107, 12, 31, 23, 59, 58);

FileStamp stamp_from_host(std::time_t seconds);
// Words that name no real moment (month 13, 25 o'clock) are carried over the way mktime
// carries them, so the host keeps a real time.
std::time_t host_from_stamp(FileStamp stamp);

}  // namespace dos
