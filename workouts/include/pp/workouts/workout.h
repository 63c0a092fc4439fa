// The record of one played game (QVRWorkout) and of one static hold in it (QVRStaticHold).
// Times are workout timestamps: whole seconds of the local wall clock since 1970-01-01
// 00:00:00, no time-zone offset (see date_time_helper.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pp {

/// One static hold: the child kept the target position for `Duration()` seconds (time with a
/// range-of-motion value above 0) at a time-weighted mean value of `HeightAvgPercent()`, in
/// the unit the game writes into its cell.
class QVRStaticHold {
 public:
  QVRStaticHold(float heightAvgPercent, float duration) : heightAvgPercent(heightAvgPercent), duration(duration) {}
  float HeightAvgPercent() const { return heightAvgPercent; }
  float Duration() const { return duration; }

 private:
  float heightAvgPercent;
  float duration;
};

class QVRWorkout {
 public:
  /// `currentMin` and `currentMax` bound the range-of-motion scale (always 0 and 100).
  QVRWorkout(std::string type, int64_t startEpochDate, int64_t endEpochDate, int currentMin, int currentMax,
             std::vector<QVRStaticHold> staticHolds);

  int GetStaticHoldCount() const { return static_cast<int>(staticHolds.size()); }
  /// Sum of hold durations, seconds; 0 without holds.
  float GetTotalStaticHoldDuration() const;
  /// Longest hold; the lowest finite float (-3.4028235e38) without holds.
  float GetMaxStaticHoldDuration() const;
  /// Highest mean hold height; the lowest finite float without holds.
  float GetMaxHeightPercent() const;
  /// End minus start, seconds.
  int64_t GetWorkoutDuration() const { return endEpochDate - startEpochDate; }
  /// Orders by start time: negative, 0 or positive.
  int CompareTo(const QVRWorkout& other) const;
  /// The fields as a JSON object.
  std::string ToString() const;

  std::string type;  // stored WorkoutType key
  int64_t startEpochDate;
  int64_t endEpochDate;
  float currentMin;
  float currentMax;
  std::vector<QVRStaticHold> staticHolds;  // in the order the holds ended
};

}  // namespace pp
