// DOS date and time words from and to host times, in the local time zone, at the two-second
// grain and held to the 1980 to 2107 range; and the order in which stamps are newer.
#include "dos/dos_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "testkit/temp_folder.h"

namespace dos {
namespace {

// A fixed zone five hours behind UTC without summer time, so the tests mean the same anywhere.
class DosTimeTest : public ::testing::Test {
 protected:
  DosTimeTest() { tzset(); }
  ~DosTimeTest() override {
    zone_.reset();
    tzset();
  }

 private:
  std::optional<testkit::ScopedVariable> zone_{std::in_place, "TZ", "EST5"};
};

constexpr std::time_t kUtc1980 = 315'532'800;  // 1 January 1980 00:00 UTC
constexpr std::time_t kHour = 3600;

TEST_F(DosTimeTest, HostTimesBecomeLocalStampsClampedToTheDosRange) {
  struct Case {
    const char* name;
    std::time_t host;
    FileStamp stamp;
  };
  const Case cases[] = {
      {"midnight 1980 local", kUtc1980 + 5 * kHour, make_stamp(1980, 1, 1, 0, 0, 0)},
      {"midnight 1980 UTC is still 1979 here", kUtc1980, kEarliestStamp},
      {"the epoch", 0, kEarliestStamp},
      {"odd seconds round down", kUtc1980 + 5 * kHour + 3661, make_stamp(1980, 1, 1, 1, 1, 0)},
      {"leap day 2000", 951'849'931, make_stamp(2000, 2, 29, 13, 45, 30)},
      {"last moment 2107", 4'354'837'199, make_stamp(2107, 12, 31, 23, 59, 58)},
      {"2108 and later", 4'354'837'200, kLatestStamp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStamp stamp = stamp_from_host(c.host);
    EXPECT_EQ(stamp.date, c.stamp.date);
    EXPECT_EQ(stamp.time, c.stamp.time);
  }
  EXPECT_EQ(kLatestStamp, make_stamp(2107, 12, 31, 23, 59, 58));
}

TEST_F(DosTimeTest, StampsBecomeHostTimesAndComeBack) {
  for (std::time_t host :
       {kUtc1980 + 5 * kHour, std::time_t{951'849'930}, std::time_t{4'354'837'198}}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(host_from_stamp(stamp_from_host(host)), host);
    EXPECT_EQ(host_from_stamp(stamp_from_host(host + 1)), host) << "the odd second is lost";
  }
  // Month 13 is carried into the next year rather than refused.
  EXPECT_EQ(stamp_from_host(host_from_stamp({(20 << 9) | (13 << 5) | 1, 0})),
            make_stamp(2001, 1, 1, 0, 0, 0));
}

TEST_F(DosTimeTest, NewerMeansALaterDateWordThenALaterTimeWordUnsigned) {
  const FileStamp base = make_stamp(2020, 6, 15, 12, 0, 0);
  EXPECT_GT(make_stamp(2020, 6, 16, 0, 0, 0), base);
  EXPECT_GT(make_stamp(2020, 6, 15, 12, 0, 2), base);
  EXPECT_FALSE(make_stamp(2020, 6, 15, 12, 0, 1) > base) << "same two-second unit";
  EXPECT_LT(make_stamp(2020, 6, 14, 23, 59, 58), base);
  // Dates from 2044 have the top bit set; they are still later.
  EXPECT_GT(make_stamp(2044, 1, 1, 0, 0, 0), make_stamp(2043, 12, 31, 23, 59, 58));
  EXPECT_GT(make_stamp(2020, 6, 15, 16, 0, 0), make_stamp(2020, 6, 15, 15, 59, 58))
      << "times from 16:00 have the top bit set";
}

TEST(FileStampFields, ReadBackAsMadeWithTheWordsTopBitsSet) {
  struct Fields {
    int year, month, day, hour, minute, second;
  };
  for (const Fields f : {Fields{1980, 1, 1, 0, 0, 0}, Fields{2107, 12, 31, 23, 59, 58},
                         Fields{2044, 6, 15, 16, 7, 30}}) {
    SCOPED_TRACE(f.year);
    const FileStamp stamp = make_stamp(f.year, f.month, f.day, f.hour, f.minute, f.second);
    EXPECT_EQ(stamp.year(), f.year);
    EXPECT_EQ(stamp.month(), f.month);
    EXPECT_EQ(stamp.day(), f.day);
    EXPECT_EQ(stamp.hour(), f.hour);
    EXPECT_EQ(stamp.minute(), f.minute);
    EXPECT_EQ(stamp.second(), f.second);
  }
  EXPECT_EQ(make_stamp(2000, 2, 29, 13, 45, 31).second(), 30) << "the odd second is lost";
}

}  // namespace
}  // namespace dos
