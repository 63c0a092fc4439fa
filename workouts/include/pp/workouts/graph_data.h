// Weekly aggregates and graph points.
#pragma once

#include <cstdint>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/workouts/workout.h"

namespace pp {

/// The exercise a graph shows; selects the store query of its game's stored key (catalog).
using catalog::ExerciseType;
enum class ExerciseDataType : int32_t {
  StaticHoldDuration = 0,
  TotalWorkoutDuration = 1,
  WorkoutCount = 2,
  RangeOfMotion = 3
};
enum class GraphDataType : int32_t { StaticHoldDuration = 0, WorkoutDuration = 1, WorkoutCount = 2, RangeOfMotion = 3 };

/// One week of one exercise's workouts. Weeks run from Monday 00:00:00 to Sunday
/// 23:59:59.099, except the first of a grouping, which starts at its first workout.
class QVRWorkoutWeek {
 public:
  QVRWorkoutWeek(int64_t startEpochDate, int year, int month, int startDay, int endDay, std::string weekId,
                 int totalStaticHoldLength, float totalWorkoutDuration, int totalWorkoutCount, float avgRangeOfMotion)
      : startEpochDate(startEpochDate),
        year(year),
        month(month),
        startDay(startDay),
        endDay(endDay),
        weekId(std::move(weekId)),
        totalStaticHoldLength(totalStaticHoldLength),
        totalWorkoutDuration(totalWorkoutDuration),
        totalWorkoutCount(totalWorkoutCount),
        avgRangeOfMotion(avgRangeOfMotion) {}

  int64_t StartEpochDate() const { return startEpochDate; }
  int Year() const { return year; }
  int Month() const { return month; }
  int StartDay() const { return startDay; }
  int EndDay() const { return endDay; }
  /// Day and month of the start, "5/3" for 5 March.
  const std::string& WeekId() const { return weekId; }
  /// Whole seconds of static holds.
  int TotalStaticHoldLength() const { return totalStaticHoldLength; }
  /// Seconds.
  float TotalWorkoutDuration() const { return totalWorkoutDuration; }
  int TotalWorkoutCount() const { return totalWorkoutCount; }
  /// Hold-duration-weighted mean hold height; 0 for a week without holds.
  float AverageRangeOfMotion() const { return avgRangeOfMotion; }
  /// Compares the week's start with a workout's start.
  int CompareTo(int64_t workoutStart) const {
    return startEpochDate < workoutStart ? -1 : (startEpochDate > workoutStart ? 1 : 0);
  }
  int CompareTo(const QVRWorkout& workout) const { return CompareTo(workout.startEpochDate); }

 private:
  int64_t startEpochDate;
  int year, month, startDay, endDay;
  std::string weekId;
  int totalStaticHoldLength;
  float totalWorkoutDuration;
  int totalWorkoutCount;
  float avgRangeOfMotion;
};

struct QVRDataPoint {
  QVRDataPoint() = default;
  QVRDataPoint(float x, float y) : valueX(x), valueY(y) {}
  QVRDataPoint(float x, float y, std::string label) : valueX(x), valueY(y), hasLabel(true), label(std::move(label)) {}
  void AddToY(float v) { valueY += v; }
  void DivideYBy(float v) { valueY /= v; }

  float valueX = 0.0f;
  float valueY = 0.0f;
  bool hasLabel = false;
  std::string label;  // may be set while hasLabel is false (the daily series)
};

}  // namespace pp
