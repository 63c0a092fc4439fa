/*
 * Holds one workout as plain values, apart from the database: the processor copies such an object
 * into rows and logs its text when that fails. Totals and maxima are worked out from the hold list
 * at each call, so there is no cached figure to keep in step. Text output is built by hand as a
 * single JSON object.
 */
#include "pp/workouts/workout.h"

#include <algorithm>
#include <limits>

#include "json_text.h"

namespace pp {

QVRWorkout::QVRWorkout(std::string type, int64_t startEpochDate, int64_t endEpochDate, int currentMin,
                       int currentMax, std::vector<QVRStaticHold> staticHolds)
    : type(std::move(type)),
      startEpochDate(startEpochDate),
      endEpochDate(endEpochDate),
      currentMin(static_cast<float>(currentMin)),
      currentMax(static_cast<float>(currentMax)),
      staticHolds(std::move(staticHolds)) {}

float QVRWorkout::GetTotalStaticHoldDuration() const {
  float sum = 0.0f;
  for (const auto& h : staticHolds) sum += h.Duration();
  return sum;
}

float QVRWorkout::GetMaxStaticHoldDuration() const {
  // With no holds the result stays at the lowest float, not 0; GetMaxHeightPercent does the same.
  float best = std::numeric_limits<float>::lowest();
  for (const auto& h : staticHolds) best = std::max(best, h.Duration());
  return best;
}

float QVRWorkout::GetMaxHeightPercent() const {
  float best = std::numeric_limits<float>::lowest();
  for (const auto& h : staticHolds) best = std::max(best, h.HeightAvgPercent());
  return best;
}

// Only the start time counts: two workouts with equal starts compare as 0 even when their other
// values differ.
int QVRWorkout::CompareTo(const QVRWorkout& other) const {
  return startEpochDate < other.startEpochDate ? -1 : (startEpochDate > other.startEpochDate ? 1 : 0);
}

std::string QVRWorkout::ToString() const {
  using detail::JsonFloat;
  std::string out = "{\"type\":" + detail::JsonString(type) + ",\"startEpochDate\":" +
                    std::to_string(startEpochDate) + ",\"endEpochDate\":" + std::to_string(endEpochDate) +
                    ",\"currentMin\":" + JsonFloat(currentMin) + ",\"currentMax\":" + JsonFloat(currentMax) +
                    ",\"staticHolds\":[";
  for (size_t i = 0; i < staticHolds.size(); ++i) {
    if (i) out += ',';
    out += "{\"heightAvgPercent\":" + JsonFloat(staticHolds[i].HeightAvgPercent()) +
           ",\"duration\":" + JsonFloat(staticHolds[i].Duration()) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace pp
