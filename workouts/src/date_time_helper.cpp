/*
 * Converts between clock readings, second counts, calendar fields and ISO text. A LocalDateTime
 * already holds local wall time: ToLocal adds the zone offset once, and the other conversions
 * apply none, so second counts made here are local too and must be read back by the same class.
 * Day and week arithmetic goes through DayOf; text output goes through Split, and ParseIso hands
 * its numbers to Make for the range checks.
 */
#include "pp/workouts/date_time_helper.h"

#include <algorithm>

#include <ctime>
#include <cstdio>

namespace pp {
namespace chr = std::chrono;

namespace {
constexpr auto kWeekEndTime = chr::hours(23) + chr::minutes(59) + chr::seconds(59) + chr::milliseconds(99);

// Floors rather than truncates, so times before 1970 land on their own day: one second before the
// epoch is day -1, not day 0.
chr::local_days DayOf(LocalDateTime t) { return chr::floor<chr::days>(t); }
}  // namespace

// The offset is the one in force at that instant, so summer time is followed. Flooring keeps the
// seconds right before 1970, and the milliseconds survive because the offset is added to ms, not
// to secs. If the zone lookup fails, the offset stays 0 and the result is UTC.
LocalDateTime QVRDateTimeHelper::ToLocal(chr::system_clock::time_point t) {
  const auto ms = chr::floor<chr::milliseconds>(t);
  const auto secs = chr::floor<chr::seconds>(ms);
  const std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  long offset = 0;
  if (localtime_r(&tt, &tm) != nullptr) offset = tm.tm_gmtoff;
  return LocalDateTime(ms.time_since_epoch() + chr::seconds(offset));
}

LocalDateTime QVRDateTimeHelper::Now(const WallClock& clock) { return ToLocal(clock.Now()); }

LocalDateTime QVRDateTimeHelper::UnixTimeStampToDateTime(int64_t seconds) {
  // A damaged file may hold any value; beyond about ±31,000 years the conversion to the
  // clock's finer unit would overflow.
  constexpr int64_t kLimit = 1'000'000'000'000;
  return LocalDateTime(chr::seconds(std::clamp(seconds, -kLimit, kLimit)));
}

int64_t QVRDateTimeHelper::DateTimeToUnixTimeStamp(LocalDateTime t) {
  return chr::duration_cast<chr::seconds>(t.time_since_epoch()).count();  // truncates toward zero
}

// Gives Monday 00:00 of the week holding t. Wednesday 20 March 2024 has number 3, so two days go
// back to the 18th; a Sunday goes back six days and never forward.
LocalDateTime QVRDateTimeHelper::GetClosestWeekStart(LocalDateTime t) {
  const auto day = DayOf(t);
  const chr::weekday wd{day};
  // iso_encoding: Monday 1 ... Sunday 7.
  return LocalDateTime(day - chr::days(wd.iso_encoding() - 1));
}

LocalDateTime QVRDateTimeHelper::GetClosestWeekEnd(LocalDateTime t) {
  const auto day = DayOf(t);
  const chr::weekday wd{day};
  return LocalDateTime(day + chr::days(7 - wd.iso_encoding())) + kWeekEndTime;
}

// Counts from midnight, not from the current time: at 10:00 on 20 March the result is 00:00 on 6
// March.
int64_t QVRDateTimeHelper::TwoWeeksAgo(const WallClock& clock) {
  return DateTimeToUnixTimeStamp(LocalDateTime(DayOf(Now(clock)) - chr::days(14)));
}

bool QVRDateTimeHelper::AreSameDay(int64_t a, int64_t b) {
  return IsSameDay(UnixTimeStampToDateTime(a), UnixTimeStampToDateTime(b));
}

bool QVRDateTimeHelper::IsSameDay(LocalDateTime a, LocalDateTime b) { return DayOf(a) == DayOf(b); }

bool QVRDateTimeHelper::HasTimeSpanPassedSinceDate(chr::milliseconds span, LocalDateTime since,
                                                   const WallClock& clock) {
  // Strictly greater, so a span that has elapsed exactly does not yet count as passed.
  return Now(clock) - since > span;
}

std::string QVRDateTimeHelper::DateToKey(LocalDateTime t) {
  const Fields f = Split(t);
  return std::to_string(f.day) + std::to_string(f.month) + std::to_string(f.year);
}

QVRDateTimeHelper::Fields QVRDateTimeHelper::Split(LocalDateTime t) {
  const auto day = DayOf(t);
  const chr::year_month_day ymd{day};
  // DayOf floors, so t - day is never negative and the clock fields stay in their normal ranges
  // for dates before 1970 as well.
  const chr::hh_mm_ss hms{t - day};
  return Fields{static_cast<int>(ymd.year()),
                static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())),
                static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()),
                static_cast<int>(hms.subseconds().count())};
}

std::optional<LocalDateTime> QVRDateTimeHelper::Make(int year, int month, int day, int hour, int minute,
                                                     int second) {
  // Checked on the plain ints, before they are narrowed into the calendar types, where a large
  // value would no longer be recognisable. Dates such as 30 February pass this line and are caught
  // by ok() below.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < -30000 || year > 30000) return std::nullopt;
  const chr::year_month_day ymd{chr::year(year), chr::month(static_cast<unsigned>(month)),
                                chr::day(static_cast<unsigned>(day))};
  if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return LocalDateTime(chr::local_days(ymd)) + chr::hours(hour) + chr::minutes(minute) + chr::seconds(second);
}

std::string QVRDateTimeHelper::ToIso(LocalDateTime t) {
  const Fields f = Split(t);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
  return buf;
}

// Accepts exactly three lengths: 10 for a date (midnight), 16 with hours and minutes, 19 with
// seconds. Fractions and zone suffixes are refused.
std::optional<LocalDateTime> QVRDateTimeHelper::ParseIso(std::string_view text) {
  auto digits = [&](size_t pos, size_t n, int& out) {
    if (pos + n > text.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The length test stands before text[4] and text[7] are read; short-circuit evaluation keeps
  // those reads inside the text.
  if (!digits(0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
      !digits(8, 2, d)) {
    return std::nullopt;
  }
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || !digits(11, 2, h) || text[13] != ':' ||
        !digits(14, 2, mi)) {
      return std::nullopt;
    }
    if (text.size() > 16) {
      if (text.size() != 19 || text[16] != ':' || !digits(17, 2, s)) return std::nullopt;
    }
  }
  return Make(y, mo, d, h, mi, s);
}

}  // namespace pp
