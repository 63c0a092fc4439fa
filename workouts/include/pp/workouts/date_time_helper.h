// Local wall-clock dates and the workout timestamp.
//
// A workout timestamp is a signed 64-bit count of whole seconds from 1970-01-01 00:00:00 to a
// local wall-clock reading, with no time-zone offset on either side: it is the reading of the
// local clock expressed as seconds, not a UTC epoch time. LocalDateTime is that same reading
// with millisecond resolution. "Now" always comes from an injected WallClock, converted with
// the process's time zone (TZ).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pp/core/time.h"

namespace pp {

using LocalDateTime = std::chrono::local_time<std::chrono::milliseconds>;

struct QVRDateTimeHelper {
  /// The local wall-clock reading of `clock`'s current time.
  static LocalDateTime Now(const WallClock& clock);
  /// The local wall-clock reading of an absolute time (uses TZ).
  static LocalDateTime ToLocal(std::chrono::system_clock::time_point t);
  /// The workout timestamp of now.
  static int64_t CurrentTimeStamp(const WallClock& clock) { return DateTimeToUnixTimeStamp(Now(clock)); }

  /// 1970-01-01 00:00:00 plus `seconds`.
  static LocalDateTime UnixTimeStampToDateTime(int64_t seconds);
  /// Whole seconds since 1970-01-01 00:00:00, truncated toward zero.
  static int64_t DateTimeToUnixTimeStamp(LocalDateTime t);
  /// The Monday on or before `t`'s date, at 00:00:00.
  static LocalDateTime GetClosestWeekStart(LocalDateTime t);
  /// The Sunday on or after `t`'s date, at 23:59:59.099.
  static LocalDateTime GetClosestWeekEnd(LocalDateTime t);
  /// UnixTimeStampToDateTime of the value (not moved to a Monday).
  static LocalDateTime GetClosestWeekStartFromEpoch(int64_t seconds) { return UnixTimeStampToDateTime(seconds); }
  /// Timestamp of local midnight fourteen days before today.
  static int64_t TwoWeeksAgo(const WallClock& clock);
  /// Both timestamps fall on the same calendar date.
  static bool AreSameDay(int64_t a, int64_t b);
  static bool IsSameDay(LocalDateTime a, LocalDateTime b);
  /// `since` lies strictly more than `span` before now.
  static bool HasTimeSpanPassedSinceDate(std::chrono::milliseconds span, LocalDateTime since, const WallClock& clock);
  /// Day, month and year in decimal, concatenated without separators or padding: 5 March 2024
  /// gives "532024". Not unique (1 Nov 2024 and 11 Jan 2024 share "1112024").
  static std::string DateToKey(LocalDateTime t);

  /// Calendar fields of a date-time.
  struct Fields {
    int year, month, day, hour, minute, second, millisecond;
  };
  static Fields Split(LocalDateTime t);
  /// A date-time from calendar fields; nullopt when they name no valid date or time.
  static std::optional<LocalDateTime> Make(int year, int month, int day, int hour = 0, int minute = 0,
                                           int second = 0);
  /// "YYYY-MM-DDTHH:MM:SS".
  static std::string ToIso(LocalDateTime t);
  /// Parses "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a space may stand for
  /// the "T"); nullopt for anything else.
  static std::optional<LocalDateTime> ParseIso(std::string_view text);
};

}  // namespace pp
