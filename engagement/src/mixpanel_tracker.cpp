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

/// Whether `type` is a game; NONE is reported as a set-up warning, any other value as an error.
bool GameOrReport(WorkoutType type) {
  if (catalog::Find(type)) return true;
  if (type == WorkoutType::NONE)
    log::Warning(kNoneWarning);
  else
    log::Error(kUndefinedError);
  return false;
}
}  // namespace

void MixpanelTracker::OnEnable() {
  WhileEnabled(GameFlowActions::OnGameStart.Subscribe([this] { StartTrackingDuration(); }));
  WhileEnabled(GameFlowActions::OnGameFinish.Subscribe([this] { StopTrackingDuration(); }));
}

void MixpanelTracker::OnUpdate() {
  if (shouldTrackDuration_) duration_ += time().deltaTime();
}

void MixpanelTracker::StartTrackingDuration() {
  duration_ = 0.0f;
  shouldTrackDuration_ = true;
  if (GameOrReport(type)) AnalyticsActions::TriggerStarted(type);
}

void MixpanelTracker::StopTrackingDuration() {
  if (!shouldTrackDuration_ || !(duration_ > kMinimumSessionSeconds)) return;
  shouldTrackDuration_ = false;
  const int64_t seconds = RoundHalfToEven(duration_);
  if (GameOrReport(type)) AnalyticsActions::TriggerCompleted(type, seconds);
}

}  // namespace pp
