/*
 * Turns workout history into chart points, one per day for about two weeks or one per week for
 * about a year. The sum-type providers pass a small function to DailySum or WeeklySum, which build
 * the empty points, label them through GetWeekId and add the values; daily range of motion does
 * its own grouping because means cannot be added. Empty history gives an empty series, while
 * history outside the window gives points at 0. The base class keeps the clock and the date order,
 * which is worked out once.
 */
#include "pp/workouts/graph_providers.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "pp/workouts/date_time_helper.h"

namespace pp {
namespace chr = std::chrono;
using H = QVRDateTimeHelper;

// --- culture ------------------------------------------------------------------------------

namespace {
std::optional<std::string>& PatternOverride() {
  static std::optional<std::string> p;
  return p;
}

/// strftime date format -> day/month/year pattern letters.
std::string PatternFromStrftime(std::string_view fmt) {
  // Text between the directives is copied, which is how the separator survives: "%d.%m.%Y" becomes
  // "dd.MM.yyyy". Flags are dropped, so "%-d" also gives "dd".
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    // Skip flags, width and the E/O modifiers.
    size_t j = i + 1;
    while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '_' || fmt[j] == '0' || fmt[j] == '^' || fmt[j] == '#' ||
                              fmt[j] == 'E' || fmt[j] == 'O' || (fmt[j] >= '1' && fmt[j] <= '9'))) {
      ++j;
    }
    if (j >= fmt.size()) break;
    switch (fmt[j]) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'b':
      case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'y': out += "yy"; break;
      case 'Y':
      case 'C': out += "yyyy"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += '%'; break;
      default: break;  // weekday names and the like carry no day, month or year order
    }
    i = j;
  }
  return out;
}
}  // namespace

std::string CultureInfo::ShortDatePattern() {
  // Looked up before the cached system value, so an override works at any time and clearing it
  // brings the system pattern back.
  if (PatternOverride()) return *PatternOverride();
  static const std::string system = SystemShortDatePattern();  // the environment is read once
  return system;
}

// A provider that has already made a label keeps the order and separator it read then; a change
// here reaches providers that have made none yet.
void CultureInfo::SetShortDatePattern(std::optional<std::string> pattern) { PatternOverride() = std::move(pattern); }

std::string CultureInfo::SystemShortDatePattern() {
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  if (!loc) return "MM/dd/yy";
  // Copied into a string before freelocale, since the returned text belongs to the locale object
  // and may not be used after it is freed.
  const std::string fmt = nl_langinfo_l(D_FMT, loc);
  freelocale(loc);
  return PatternFromStrftime(fmt);
}

// --- base ---------------------------------------------------------------------------------

std::vector<QVRDataPoint> QVRGraphProviderBase::GetGraphData(const std::vector<E_Workout>&) { return {}; }
std::vector<QVRDataPoint> QVRGraphProviderBase::GetGraphData(const std::vector<QVRWorkoutWeek>&) { return {}; }

std::string QVRGraphProviderBase::GetWeekId(int day, int month) {
  if (!_dateParsed) {
    const std::string pattern = CultureInfo::ShortDatePattern();
    // The first character that is not a pattern letter becomes the separator: "dd.MM.yyyy" gives
    // "." and 5 March reads 5.3, while "yyyy-MM-dd" gives "-" and 3-5.
    const auto sep = pattern.find_first_not_of("Mdy");
    dateSeparatorChar = sep == std::string::npos ? "/" : pattern.substr(sep, 1);
    // A missing letter counts as position -1.
    const auto pos = [&](char c) {
      const auto p = pattern.find(c);
      return p == std::string::npos ? -1L : static_cast<long>(p);
    };
    _isDayFirst = pos('d') < pos('M');
    _dateParsed = true;
  }
  return _isDayFirst ? std::to_string(day) + dateSeparatorChar + std::to_string(month)
                     : std::to_string(month) + dateSeparatorChar + std::to_string(day);
}

// Trailing mean over n points, with n at least 3. The result is as long as the input, and
// positions below n hold 0 as placeholders. For 3, 6, 9, 12 with n = 3 it is 0, 0, 0, 9, the last
// being (6 + 9 + 12) / 3.
std::vector<QVRDataPoint> QVRGraphProviderBase::GetRollingAverage(const std::vector<QVRDataPoint>& points,
                                                                  int calculateInterval) {
  const auto size = static_cast<long>(points.size());
  if (size < 2 || size < calculateInterval) return {};
  const long n = std::max<long>(calculateInterval, 3);
  std::vector<QVRDataPoint> out;
  out.reserve(points.size());
  for (long x = 0; x < size; ++x) {
    float y = 0.0f;
    if (x >= n) {
      float sum = 0.0f;
      for (long i = x - n + 1; i <= x; ++i) sum += points[static_cast<size_t>(i)].valueY;
      y = sum / static_cast<float>(n);
    }
    out.emplace_back(static_cast<float>(x), y);
  }
  return out;
}

// Points for the days from 14 days ago to today, all at 0. Each day is tested at one second past
// midnight, so today is included once the clock is later than that, making 15 points. firstDay
// receives the day number of index 0, which callers subtract from a workout's day to find its
// point.
std::vector<QVRDataPoint> QVRGraphProviderBase::DailyWindow(long& firstDay) {
  const LocalDateTime now = H::Now(*clock_);
  const auto today = chr::floor<chr::days>(now);
  LocalDateTime day = LocalDateTime(today - chr::days(14)) + chr::seconds(1);
  firstDay = static_cast<long>((today - chr::days(14)).time_since_epoch().count());
  std::vector<QVRDataPoint> points;
  for (int i = 0; day < now && i < 100; ++i, day += chr::days(1)) {
    const auto f = H::Split(day);
    QVRDataPoint p(static_cast<float>(i), 0.0f);
    p.label = GetWeekId(f.day, f.month);
    points.push_back(std::move(p));
  }
  return points;
}

namespace {
long DayNumber(const E_Workout& w) {
  return static_cast<long>(
      chr::floor<chr::days>(H::UnixTimeStampToDateTime(w.startEpochDate())).time_since_epoch().count());
}
}  // namespace

// A workout's index is its day number minus firstDay: 0 for 14 days ago, 14 for today. Older and
// future workouts fall outside and are skipped.
template <class F>
std::vector<QVRDataPoint> QVRGraphProviderBase::DailySum(const std::vector<E_Workout>& workouts, F perWorkout) {
  if (workouts.empty()) return {};
  long firstDay = 0;
  auto points = DailyWindow(firstDay);
  // Each day of the window is its own bucket (by date: the decimal day key of DateToKey can
  // name two dates, such as 1 Nov and 11 Jan).
  for (const E_Workout& w : workouts) {
    const long index = DayNumber(w) - firstDay;
    if (index >= 0 && index < static_cast<long>(points.size())) points[static_cast<size_t>(index)].AddToY(perWorkout(w));
  }
  return points;
}

// Expects weeks in ascending order, starting no earlier than the first Monday built here. Weeks
// without workouts may be absent; their points stay 0 while the cursor waits for the next match.
template <class F>
std::vector<QVRDataPoint> QVRGraphProviderBase::WeeklySum(const std::vector<QVRWorkoutWeek>& weeks, F metric) {
  if (weeks.empty()) return {};
  const LocalDateTime now = H::Now(*clock_);
  // A calendar year back (29 February goes to 28 February).
  const auto today = chr::floor<chr::days>(now);
  chr::year_month_day ymd{today};
  ymd = ymd - chr::years(1);
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / chr::last;
  const LocalDateTime yearAgo = LocalDateTime(chr::local_days(ymd)) + (now - LocalDateTime(today));
  const LocalDateTime first = H::GetClosestWeekStart(yearAgo);
  // The Monday after the current week, used as an exclusive end so that the current week is the
  // last point. Wednesday 20 March 2024 gives 53 points; Monday the 18th gives 54, because a year
  // earlier was a Saturday in the week of 13 March.
  const LocalDateTime end = H::GetClosestWeekStart(now + chr::days(7));
  std::vector<QVRDataPoint> points;
  size_t cursor = 0;
  int i = 0;
  for (LocalDateTime monday = first; monday < end; monday += chr::days(7), ++i) {
    const auto f = H::Split(monday);
    QVRDataPoint p(static_cast<float>(i), 0.0f, GetWeekId(f.day, f.month));
    // Weeks are matched in order; a week that matches no Monday stops the cursor.
    if (cursor < weeks.size() &&
        H::IsSameDay(H::GetClosestWeekStart(H::UnixTimeStampToDateTime(weeks[cursor].StartEpochDate())), monday)) {
      p.AddToY(metric(weeks[cursor]));
      ++cursor;
    }
    points.push_back(std::move(p));
  }
  return points;
}

// --- providers ----------------------------------------------------------------------------

std::vector<QVRDataPoint> QVRStaticHoldDurationGraphProvider::GetGraphData(const std::vector<E_Workout>& workouts) {
  return DailySum(workouts,
                  [](const E_Workout& w) { return static_cast<float>(E_WorkoutExtensions::GetTotalStaticHoldLength(w)); });
}
std::vector<QVRDataPoint> QVRStaticHoldDurationGraphProvider::GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) {
  return WeeklySum(weeks, [](const QVRWorkoutWeek& w) { return static_cast<float>(w.TotalStaticHoldLength()); });
}

std::vector<QVRDataPoint> QVRWorkoutDurationGraphProvider::GetGraphData(const std::vector<E_Workout>& workouts) {
  return DailySum(workouts,
                  [](const E_Workout& w) { return static_cast<float>(w.endEpochDate() - w.startEpochDate()); });
}
std::vector<QVRDataPoint> QVRWorkoutDurationGraphProvider::GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) {
  return WeeklySum(weeks, [](const QVRWorkoutWeek& w) { return w.TotalWorkoutDuration(); });
}

std::vector<QVRDataPoint> QVRWorkoutCountGraphProvider::GetGraphData(const std::vector<E_Workout>& workouts) {
  return DailySum(workouts, [](const E_Workout&) { return 1.0f; });
}
std::vector<QVRDataPoint> QVRWorkoutCountGraphProvider::GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) {
  return WeeklySum(weeks, [](const QVRWorkoutWeek& w) { return static_cast<float>(w.TotalWorkoutCount()); });
}

// Averages hold heights per day, weighted by duration, in one pass with running sums. Workouts of
// the same day must be adjacent: returning to an earlier day would start its sums afresh and
// overwrite its bucket.
std::vector<QVRDataPoint> QVRRangeOfMotionGraphProvider::GetGraphData(const std::vector<E_Workout>& workouts) {
  if (workouts.empty()) return {};
  long firstDay = 0;
  auto points = DailyWindow(firstDay);
  const long days = static_cast<long>(points.size());
  std::map<long, float> buckets;  // day index -> rounded mean height
  // Rounds to a whole number; in the default rounding mode a tie goes to the even neighbour, so
  // 62.5 becomes 62.
  const auto quotient = [](float weighted, float duration) { return std::nearbyint(weighted / duration); };
  long previous = DayNumber(workouts.front()) - firstDay;
  float durationSum = 0.0f;
  float weightedSum = 0.0f;
  for (const E_Workout& w : workouts) {
    const long day = DayNumber(w) - firstDay;
    // Leaves previous and the sums untouched, so days outside the window never get a bucket and
    // the indexing of points at the end stays in range.
    if (day < 0 || day >= days) continue;
    const float d = E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(w);
    const float s = E_WorkoutExtensions::GetStaticHoldWeightedSum(w);
    if (day == previous) {
      durationSum += d;
      weightedSum += s;
      // Rewritten after each workout of the day, so the last one leaves the full mean. A day
      // without hold time gets no bucket, which avoids dividing by zero and keeps its point at 0.
      if (durationSum > 0.0f) buckets[day] = quotient(weightedSum, durationSum);
    } else {
      if (durationSum > 0.0f) buckets[previous] = quotient(weightedSum, durationSum);
      if (d > 0.0f) buckets[day] = quotient(s, d);
      durationSum = d;
      weightedSum = s;
    }
    previous = day;
  }
  for (const auto& [day, value] : buckets) points[static_cast<size_t>(day)].AddToY(value);
  return points;
}

std::vector<QVRDataPoint> QVRRangeOfMotionGraphProvider::GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) {
  return WeeklySum(weeks, [](const QVRWorkoutWeek& w) { return w.AverageRangeOfMotion(); });
}

}  // namespace pp
