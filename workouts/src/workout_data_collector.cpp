#include "pp/workouts/workout_data_collector.h"

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/workout_actions.h"

namespace pp {

namespace {
// Shortest hold that counts, seconds.
constexpr float kMinHold = 0.1f;
}  // namespace

void WorkoutDataCollector::OnSetUp() {
  // Loads the store from its file when the store is still empty, so the save after this
  // game writes the old history together with the new workout.
  _workoutDataProcessor = std::make_unique<WorkoutDataProcessor>(world().wallClock());
  _staticHolds.clear();
  if (!rangeOfMotionValue) log::Warning("WorkoutDataCollector on ", name(), ": no range-of-motion cell set");
}

void WorkoutDataCollector::OnEnable() {
  WhileEnabled(WorkoutActions::onStartGame.Subscribe([this] { StartTracking(); }));
  WhileEnabled(WorkoutActions::onEndGame.Subscribe([this] { StopTracking(); }));
  WhileEnabled(WorkoutActions::onStartStaticHold.Subscribe([this] { StartStaticHold(); }));
  WhileEnabled(WorkoutActions::onEndStaticHold.Subscribe([this] { EndStaticHold(); }));
}

void WorkoutDataCollector::StartTracking() {
  _isTracking = true;
  _gameStartTime = QVRDateTimeHelper::CurrentTimeStamp(world().wallClock());
}

void WorkoutDataCollector::StartStaticHold() {
  if (_isTracking) _staticHoldActive = true;
}

void WorkoutDataCollector::OnUpdate() {
  if (!_isTracking) return;
  if (!_staticHoldActive) {
    _staticHoldDuration = 0.0f;
    return;
  }
  const float value = rangeOfMotionValue ? rangeOfMotionValue->Value() : 0.0f;
  if (value > 0.0f) {
    const float dt = time().deltaTime();
    _staticHoldDuration += dt;
    _weightedSum += static_cast<double>(value) * dt;
    _timeSpent += dt;
  }
}

void WorkoutDataCollector::EndStaticHold() {
  if (!_isTracking || !_staticHoldActive) return;
  // A hold shorter than the minimum stays open and runs on into the next one.
  if (_staticHoldDuration < kMinHold) return;
  CloseHold();
}

void WorkoutDataCollector::CloseHold() {
  _staticHoldActive = false;
  _staticHolds.emplace_back(static_cast<float>(_weightedSum / _timeSpent), _staticHoldDuration);
  _weightedSum = 0.0;
  _timeSpent = 0.0;
  _staticHoldDuration = 0.0f;
}

void WorkoutDataCollector::StopTracking() {
  if (!_isTracking) return;
  _isTracking = false;
  SaveWorkout();
}

void WorkoutDataCollector::OnTearDown() { SaveWorkout(); }

void WorkoutDataCollector::SaveWorkout() {
  if (_savedWorkout || _gameStartTime == 0) return;
  _savedWorkout = true;
  // A hold still open at the end counts when it is longer than the minimum.
  if (_staticHoldDuration > kMinHold) CloseHold();
  const QVRWorkout workout(WorkoutUtils::GetKeyFromType(type), _gameStartTime,
                           QVRDateTimeHelper::CurrentTimeStamp(world().wallClock()), 0, 100, _staticHolds);
  if (!_workoutDataProcessor) _workoutDataProcessor = std::make_unique<WorkoutDataProcessor>(world().wallClock());
  _workoutDataProcessor->AddWorkoutToDatabase(workout);
  _workoutDataProcessor->SaveCurrentState();
  _staticHolds.clear();
}

}  // namespace pp
