// Reports game sessions, the first start of the app and, once per day and exercise, the
// latest workout's duration compared to the average of the three before it.
//
// A persistent singleton: create it in the first scene; it survives scene loads and listens to
// AnalyticsActions while enabled. Events go to the world's analytics::Client (none: nothing
// is sent).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/singleton.h"
#include "pp/workouts/workout.h"
#include "pp/workouts/workout_type.h"

namespace pp {

class DashboardAnalyticsManager : public PersistentSingleton<DashboardAnalyticsManager> {
 public:
  // The exercise texts and upload keys of the games (from the catalog).
  static constexpr const char* _kiwiType = catalog::Get(WorkoutType::NeckExtension).exerciseText;
  static constexpr const char* _tomatoType = catalog::Get(WorkoutType::ShoulderFlexion).exerciseText;
  static constexpr const char* _grapesType = catalog::Get(WorkoutType::SpineExtension).exerciseText;
  static constexpr const char* _bunnyType = catalog::Get(WorkoutType::HipFlexion).exerciseText;
  static constexpr const char* _toucanType = catalog::Get(WorkoutType::KneeExtension).exerciseText;
  static constexpr const char* _lastShoulderExerciseUploadKey = catalog::Get(WorkoutType::ShoulderFlexion).uploadKey;
  static constexpr const char* _lastNeckExerciseUploadKey = catalog::Get(WorkoutType::NeckExtension).uploadKey;
  static constexpr const char* _lastSpineExerciseUploadKey = catalog::Get(WorkoutType::SpineExtension).uploadKey;
  static constexpr const char* _lastHipFlexionUploadKey = catalog::Get(WorkoutType::HipFlexion).uploadKey;
  static constexpr const char* _lastKneeExtensionUploadKey = catalog::Get(WorkoutType::KneeExtension).uploadKey;
  static constexpr const char* kAppInstalledKey = "App_Installed";

  /// Reads the stored workouts of one exercise kind in ascending start order. Null (the
  /// default): a WorkoutDataProcessor of the workout store per kind. Tests may replace it.
  std::function<std::vector<QVRWorkout>(WorkoutType)> workoutReader;

  void OnEnable() override;
  /// Reports the first start, then runs the upload check of every exercise kind in the order
  /// shoulder, neck, spine, hip flexion, knee extension.
  void OnStart() override;

  /// "App Opened For The First Time" while "App_Installed" is 0; then stores 1.
  void ReportFirstStart();
  /// Sends "Exercise Performance " + `text` when the last workout is newer than, and on
  /// another day than, the date stored under `key` (default: a month ago) and the performance
  /// is positive; then stores now under `key`.
  void UploadCheck(const std::vector<QVRWorkout>& workouts, std::string_view key, std::string_view text);

  /// Durations are end minus start, seconds. -1 with two workouts or fewer, or with fewer than
  /// three positive durations; else the mean of the last three positive durations.
  static float GetAverageOfLastThreeNonZeroExercises(const std::vector<QVRWorkout>& workouts);
  /// Duration of the last workout with a positive duration; 0 when there is none.
  static int64_t GetLatestNonZeroData(const std::vector<QVRWorkout>& workouts);
  /// Latest positive duration over that average; -1 when the average is not positive.
  static float CalculatePerformance(const std::vector<QVRWorkout>& workouts);

 private:
  void SendSessionStarted(const char* exerciseText);
  void SendSessionCompleted(const char* exerciseText, int64_t seconds);
  std::vector<QVRWorkout> ReadWorkouts(WorkoutType type);
};

}  // namespace pp
