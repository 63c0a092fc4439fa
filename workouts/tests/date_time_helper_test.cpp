/*
 * Checks the conversions between local date-times, second timestamps, week bounds, day keys and
 * ISO text. Timestamps count the local clock reading as if it had no time zone, so only the tests
 * that read "now" from a clock need a fixed zone. Those set Berlin for their scope and drive a
 * manual clock with UTC instants.
 */
#include <gtest/gtest.h>

#include "pp/workouts/date_time_helper.h"
#include "tz_scope.h"

namespace pp {
namespace {
namespace chr = std::chrono;
using H = QVRDateTimeHelper;

// The result of Make is dereferenced unchecked, so pass only dates that exist.
LocalDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *H::Make(y, mo, d, h, mi, s); }

// An instant for the manual clock, independent of the zone; At gives a local reading instead.
chr::system_clock::time_point Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return chr::sys_days(chr::year_month_day(chr::year(y), chr::month(mo), chr::day(d))) + chr::hours(h) +
         chr::minutes(mi) + chr::seconds(s);
}

TEST(DateTimeHelper, TimestampIsTheLocalReadingInSecondsTruncatedTowardZero) {
  EXPECT_EQ(H::DateTimeToUnixTimeStamp(At(1970, 1, 1)), 0);
  // 19787 days x 86400 + 36001 s, with no zone offset.
  EXPECT_EQ(H::DateTimeToUnixTimeStamp(At(2024, 3, 5, 10, 0, 1)), 1709632801);
  // -1.5 s becomes -1; rounding down would give -2.
  EXPECT_EQ(H::DateTimeToUnixTimeStamp(LocalDateTime(chr::milliseconds(-1500))), -1);
  EXPECT_EQ(H::DateTimeToUnixTimeStamp(LocalDateTime(chr::milliseconds(1999))), 1);
  EXPECT_EQ(H::UnixTimeStampToDateTime(1709632801), At(2024, 3, 5, 10, 0, 1));

  // "Now" is the local clock reading: 12:00 UTC is 13:00 in Berlin in winter, 14:00 in summer.
  test::TzScope tz(test::kBerlin);
  ManualWallClock clock(Utc(2024, 1, 15, 12) + chr::milliseconds(700));
  // The extra 700 ms are cut off.
  EXPECT_EQ(H::CurrentTimeStamp(clock), H::DateTimeToUnixTimeStamp(At(2024, 1, 15, 13)));
  clock.Set(Utc(2024, 7, 15, 12));
  EXPECT_EQ(H::ToIso(H::Now(clock)), "2024-07-15T14:00:00");
}

TEST(DateTimeHelper, WeeksRunFromMondayToSunday) {
  struct Case {
    LocalDateTime t, start, end;
  };
  // A week's end is 23:59:59 plus 99 ms, not 999, and is compared exactly.
  const auto end = [](int y, int mo, int d) { return At(y, mo, d, 23, 59, 59) + chr::milliseconds(99); };
  const Case cases[] = {
      {At(2024, 3, 6, 15), At(2024, 3, 4), end(2024, 3, 10)},           // Wednesday
      {At(2024, 3, 4), At(2024, 3, 4), end(2024, 3, 10)},               // Monday 00:00
      {At(2024, 3, 10, 23, 59, 59), At(2024, 3, 4), end(2024, 3, 10)},  // Sunday night
      {At(2024, 1, 2), At(2024, 1, 1), end(2024, 1, 7)},
      {At(2025, 1, 1), At(2024, 12, 30), end(2025, 1, 5)},  // across the new year
      {At(1969, 12, 31, 12), At(1969, 12, 29), end(1970, 1, 4)},  // before 1970
  };
  for (const auto& c : cases) {
    EXPECT_EQ(H::GetClosestWeekStart(c.t), c.start) << H::ToIso(c.t);
    EXPECT_EQ(H::GetClosestWeekEnd(c.t), c.end) << H::ToIso(c.t);
  }
  // This one does not go back to Monday: Wednesday 15:00 comes out as it went in.
  EXPECT_EQ(H::GetClosestWeekStartFromEpoch(H::DateTimeToUnixTimeStamp(At(2024, 3, 6, 15))), At(2024, 3, 6, 15));
}

TEST(DateTimeHelper, DaysAndKeys) {
  EXPECT_EQ(H::DateToKey(At(2024, 3, 5, 18)), "532024");
  // Day, month and year are joined without padding, so both dates read "1112024". Equal keys do
  // not prove the same day.
  EXPECT_EQ(H::DateToKey(At(2024, 11, 1)), H::DateToKey(At(2024, 1, 11)));
  EXPECT_TRUE(H::AreSameDay(H::DateTimeToUnixTimeStamp(At(2024, 3, 5)),
                            H::DateTimeToUnixTimeStamp(At(2024, 3, 5, 23, 59, 59))));
  EXPECT_FALSE(H::AreSameDay(H::DateTimeToUnixTimeStamp(At(2024, 3, 5, 23, 59, 59)),
                             H::DateTimeToUnixTimeStamp(At(2024, 3, 6))));

  test::TzScope tz(test::kBerlin);
  ManualWallClock clock(Utc(2024, 3, 20, 12, 34, 56) + chr::milliseconds(250));  // 13:34:56 local
  // Midnight at the start of the local day 14 days back: 20 - 14 = 6 March, whatever the time now.
  EXPECT_EQ(H::TwoWeeksAgo(clock), H::DateTimeToUnixTimeStamp(At(2024, 3, 6)));
  const LocalDateTime now = H::Now(clock);
  EXPECT_FALSE(H::HasTimeSpanPassedSinceDate(chr::hours(1), now - chr::hours(1), clock));  // strictly more
  EXPECT_TRUE(H::HasTimeSpanPassedSinceDate(chr::hours(1), now - chr::hours(1) - chr::milliseconds(1), clock));
}

TEST(DateTimeHelper, IsoForms) {
  // Time parts that are left out count as 0.
  EXPECT_EQ(H::ParseIso("2024-03-05"), At(2024, 3, 5));
  EXPECT_EQ(H::ParseIso("2024-03-05T07:08"), At(2024, 3, 5, 7, 8));
  EXPECT_EQ(H::ParseIso("2024-03-05 07:08:09"), At(2024, 3, 5, 7, 8, 9));
  // Digits must be padded, the day must exist, hours stop at 23, and nothing may follow, not even
  // a zone mark.
  for (const char* bad : {"", "2024-3-5", "2024-02-30", "2024-03-05T24:00", "2024-03-05T07:08:09Z", "2024-03-05x",
                          "20240305", "2024-03-05T07:8"}) {
    EXPECT_EQ(H::ParseIso(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(H::ToIso(At(2024, 3, 5, 7, 8, 9)), "2024-03-05T07:08:09");
}

}  // namespace
}  // namespace pp
