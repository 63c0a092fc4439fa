// Graph series: points per day over the last two weeks or per week over the last year, for
// one metric each, with localized date labels and rolling averages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pp/core/time.h"
#include "pp/workouts/graph_data.h"
#include "pp/workouts/workout_entities.h"

namespace pp {

/// The short date pattern of the current culture ("M/d/yyyy", "dd.MM.yyyy", ...), from which
/// date labels are made.
struct CultureInfo {
  /// The override when set, else the pattern of the LC_TIME locale of the environment (read
  /// once per process).
  static std::string ShortDatePattern();
  /// Overrides the pattern (the language setting, tests); nullopt goes back to the system's.
  static void SetShortDatePattern(std::optional<std::string> pattern);
  /// The environment's LC_TIME date format turned into a pattern ("%d.%m.%Y" gives
  /// "dd.MM.yyyy"); the C locale gives "MM/dd/yy".
  static std::string SystemShortDatePattern();
};

class QVRGraphProviderBase {
 public:
  explicit QVRGraphProviderBase(const WallClock& clock) : clock_(&clock) {}
  virtual ~QVRGraphProviderBase() = default;

  /// Daily series of the given workouts over the window that starts fourteen days before
  /// today: one point per day (normally 15), `valueX` 0, 1, 2, ..., the day's label with
  /// `hasLabel` false. Empty for no workouts. The base version returns an empty series.
  virtual std::vector<QVRDataPoint> GetGraphData(const std::vector<E_Workout>& workouts);
  /// Weekly series over the Mondays from a year ago to the current week (53 or 54 points),
  /// each labelled. Empty for no weeks. The base version returns an empty series.
  virtual std::vector<QVRDataPoint> GetGraphData(const std::vector<QVRWorkoutWeek>& weeks);

  /// The localized short label of a date: day and month, ordered and separated as the
  /// culture's short date pattern (first use of a provider reads the pattern).
  std::string GetWeekId(int day, int month);
  /// Point x is the mean of the n points ending at x, n = max(interval, 3); 0 for x < n.
  /// Empty for fewer than 2 points or fewer points than `interval`.
  static std::vector<QVRDataPoint> GetRollingAverage(const std::vector<QVRDataPoint>& points, int calculateInterval);

  std::string dateSeparatorChar;

 protected:
  /// Daily points with each workout's contribution (`perWorkout`) added to its day.
  template <class F>
  std::vector<QVRDataPoint> DailySum(const std::vector<E_Workout>& workouts, F perWorkout);
  /// Weekly points with each week's metric added to its Monday.
  template <class F>
  std::vector<QVRDataPoint> WeeklySum(const std::vector<QVRWorkoutWeek>& weeks, F metric);
  /// The empty daily window; `firstDay` receives the day number of point 0.
  std::vector<QVRDataPoint> DailyWindow(long& firstDay);

  const WallClock* clock_;

 private:
  bool _dateParsed = false;
  bool _isDayFirst = false;
};

class QVRStaticHoldDurationGraphProvider : public QVRGraphProviderBase {
 public:
  using QVRGraphProviderBase::QVRGraphProviderBase;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<E_Workout>& workouts) override;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) override;
};

class QVRWorkoutDurationGraphProvider : public QVRGraphProviderBase {
 public:
  using QVRGraphProviderBase::QVRGraphProviderBase;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<E_Workout>& workouts) override;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) override;
};

class QVRWorkoutCountGraphProvider : public QVRGraphProviderBase {
 public:
  using QVRGraphProviderBase::QVRGraphProviderBase;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<E_Workout>& workouts) override;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) override;
};

/// Daily: the rounded (halves to even) duration-weighted mean hold height of each day's
/// workouts, 0 for days without holds. Weekly: the weeks' average range of motion.
class QVRRangeOfMotionGraphProvider : public QVRGraphProviderBase {
 public:
  using QVRGraphProviderBase::QVRGraphProviderBase;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<E_Workout>& workouts) override;
  std::vector<QVRDataPoint> GetGraphData(const std::vector<QVRWorkoutWeek>& weeks) override;
};

}  // namespace pp
