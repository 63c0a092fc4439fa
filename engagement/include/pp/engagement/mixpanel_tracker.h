// Measures how long a game session lasts (scaled time, so pauses do not count) and raises the
// AnalyticsActions started and completed events of its game. One per game scene; `type` is set
// by the scene. While enabled it follows GameFlowActions.OnGameStart and OnGameFinish.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/workouts/workout_type.h"

namespace pp {

class MixpanelTracker : public Behaviour {
 public:
  WorkoutType type = WorkoutType::NONE;

  void OnEnable() override;
  void OnUpdate() override;

  /// Starts measuring from 0 and raises the started event of `type`.
  void StartTrackingDuration();
  /// Only while measuring and after more than 10 s: stops and raises the completed event with
  /// the duration rounded to whole seconds (halves to even). A shorter game keeps measuring.
  void StopTrackingDuration();

  bool shouldTrackDuration() const { return shouldTrackDuration_; }
  float duration() const { return duration_; }

  static constexpr float kMinimumSessionSeconds = 10.0f;

 private:
  bool shouldTrackDuration_ = false;
  float duration_ = 0.0f;  // seconds
};

}  // namespace pp
