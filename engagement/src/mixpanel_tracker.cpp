#include "pp/engagement/mixpanel_tracker.h"

#include <cmath>

#include "pp/core/log.h"
#include "pp/core/time.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp {

namespace {
constexpr const char* kNoneWarning =
    "Tried to send event for workout type NONE. Please make sure Mixpanel Tracker is setup correctly!";
constexpr const char* kUndefinedError = "Workout type not defined!";

/// Nearest whole second, halves to the even neighbour (10.5 gives 10, 11.5 gives 12).
int64_t RoundHalfToEven(float seconds) {
  const double r = std::nearbyint(static_cast<double>(seconds));  // default mode: to nearest, ties to even
  return static_cast<int64_t>(r);
}
}  // namespace

void MixpanelTracker::OnEnable() {
  WhileEnabled(GameFlowActions::OnGameStart.Subscribe([this] { StartTrackingDuration(); }));
  WhileEnabled(GameFlowActions::OnGameFinish.Subscribe([this] { StopTrackingDuration(); }));
}

void MixpanelTracker::OnUpdate() {
  if (_shouldTrackDuration) _duration += time().deltaTime();
}

void MixpanelTracker::StartTrackingDuration() {
  _duration = 0.0f;
  _shouldTrackDuration = true;
  switch (type) {
    case WorkoutType::NeckExtension:
      AnalyticsActions::TriggerKiwiStarted();
      break;
    case WorkoutType::ShoulderFlexion:
      AnalyticsActions::TriggerTomatoStarted();
      break;
    case WorkoutType::SpineExtension:
      AnalyticsActions::TriggerGrapesStarted();
      break;
    case WorkoutType::HipFlexion:
      AnalyticsActions::TriggerBunnyStarted();
      break;
    case WorkoutType::KneeExtension:
      AnalyticsActions::TriggerToucanStarted();
      break;
    case WorkoutType::NONE:
      log::Warning(kNoneWarning);
      break;
    default:
      log::Error(kUndefinedError);
      break;
  }
}

void MixpanelTracker::StopTrackingDuration() {
  if (!_shouldTrackDuration || !(_duration > kMinimumSessionSeconds)) return;
  _shouldTrackDuration = false;
  const int64_t seconds = RoundHalfToEven(_duration);
  switch (type) {
    case WorkoutType::NeckExtension:
      AnalyticsActions::TriggerKiwiCompleted(seconds);
      break;
    case WorkoutType::ShoulderFlexion:
      AnalyticsActions::TriggerTomatoCompleted(seconds);
      break;
    case WorkoutType::SpineExtension:
      AnalyticsActions::TriggerGrapesCompleted(seconds);
      break;
    case WorkoutType::HipFlexion:
      AnalyticsActions::TriggerBunnyCompleted(seconds);
      break;
    case WorkoutType::KneeExtension:
      AnalyticsActions::TriggerToucanCompleted(seconds);
      break;
    case WorkoutType::NONE:
      log::Warning(kNoneWarning);
      break;
    default:
      log::Error(kUndefinedError);
      break;
  }
}

}  // namespace pp
