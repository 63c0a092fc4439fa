// The workout recorder of a game scene. Between WorkoutActions' game start and game end it
// integrates the game's range-of-motion cell over every static hold; when the game ends, or
// the scene is torn down first, it records one QVRWorkout with its holds in the workout store
// and saves the store file. At most one workout per recorder (a second game in the same
// scene is not recorded).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/workouts/float_ref.h"
#include "pp/workouts/workout.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_type.h"

namespace pp {

class WorkoutDataCollector : public Behaviour {
 public:
  // Scene wiring.
  WorkoutType type = WorkoutType::NONE;
  std::shared_ptr<FloatRef> rangeOfMotionValue;

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnTearDown() override;

  /// Bound to WorkoutActions while enabled.
  void StartTracking();
  void StopTracking();
  void StartStaticHold();
  void EndStaticHold();

  bool isTracking() const { return _isTracking; }
  bool savedWorkout() const { return _savedWorkout; }
  bool staticHoldActive() const { return _staticHoldActive; }
  float staticHoldDuration() const { return _staticHoldDuration; }
  int64_t gameStartTime() const { return _gameStartTime; }
  const std::vector<QVRStaticHold>& staticHolds() const { return _staticHolds; }
  WorkoutDataProcessor* workoutDataProcessor() const { return _workoutDataProcessor.get(); }

 private:
  void CloseHold();
  void SaveWorkout();

  double _weightedSum = 0.0;  // value x seconds over the open hold
  double _timeSpent = 0.0;    // seconds of the open hold with a value above 0
  float _staticHoldDuration = 0.0f;
  int64_t _gameStartTime = 0;  // workout timestamp; 0: no game started
  bool _staticHoldActive = false;
  bool _savedWorkout = false;
  bool _isTracking = false;
  std::unique_ptr<WorkoutDataProcessor> _workoutDataProcessor;
  std::vector<QVRStaticHold> _staticHolds;
};

}  // namespace pp
