// Access to the stored workouts: queries by exercise and period, adding a recorded workout,
// saving, and the weekly aggregation and graph series of one exercise.
//
// Every user creates its own processor (the recorder, each graph, the analytics sender); all
// share WorkoutDatabase. A processor's lists reflect the store at its last query and are not
// updated when others add workouts. Frame-loop thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pp/core/time.h"
#include "pp/workouts/graph_data.h"
#include "pp/workouts/workout.h"
#include "pp/workouts/workout_entities.h"
#include "pp/workouts/workout_type.h"

namespace pp {

class WorkoutDataProcessor {
 public:
  /// Runs Initialize when asked. `clock` gives "now" for the two-week bound and the series;
  /// it must outlive the processor.
  explicit WorkoutDataProcessor(const WallClock& clock, bool shouldInitialize = true);

  /// Takes the database and the "Workout" table, empties both lists and runs
  /// LoadAllSavedWorkouts; when that finds no workout at all, loads the store file. The
  /// lists are not filled again after such a load.
  void Initialize();

  // --- queries: append to the lists (without clearing), sorted by start ascending ----------
  // Workouts: every matching workout; lastTwoWeeksWorkouts: those that started at or after
  // local midnight fourteen days before today.
  std::vector<E_Workout>& LoadAllSavedWorkouts();
  /// Workouts of one game (its stored key); NONE matches nothing.
  void LoadSavedWorkouts(WorkoutType type);
  void LoadSavedNeckWorkouts();
  void LoadSavedArmWorkouts();
  void LoadSavedSpineWorkouts();
  void LoadSavedLegRaiseWorkouts();
  void LoadSavedKneeAngleWorkouts();
  // The same after clearing both lists.
  void LoadAllWorkoutsFromDB();
  void LoadNeckWorkoutsFromDB();
  void LoadArmWorkoutsFromDB();
  void LoadSpineWorkoutsFromDB();
  void LoadLegRaiseWorkoutsFromDB();
  void LoadKneeAngleWorkoutsFromDB();
  void LoadWorkoutsFromDB(WorkoutType type);
  /// The FromDB query of an exercise.
  void LoadWorkoutsFromDB(ExerciseType exercise);

  /// Ordinal equality of the workout's type with the stored key of `type`; NONE matches nothing.
  static bool IsType(const E_Workout& w, WorkoutType type);
  static bool IsTypeNeck(const E_Workout& w);
  static bool IsTypeArm(const E_Workout& w);
  static bool IsTypeSpine(const E_Workout& w);
  static bool IsTypeHipFlexion(const E_Workout& w);
  static bool IsTypeKneeExtension(const E_Workout& w);

  /// Every workout of any type that started at or after `startDate`, by start ascending.
  std::vector<E_Workout> GetAllWorkoutsSince(int64_t startDate) const;
  /// Creates the rows of the record and appends the new workout to Workouts. An invalid
  /// entity when the database refused the rows (logged).
  E_Workout AddWorkoutToDatabase(const QVRWorkout& workout);
  /// Saves the whole database to the store file; false when that failed (logged).
  bool SaveCurrentState();
  /// Deletes the file and every workout row in memory (so no later save writes them back),
  /// clears both lists and initializes again.
  void DeleteSaveFile();

  // --- weekly aggregation and series ---------------------------------------------------
  /// WorkoutWeeks = CreateWorkoutWeeks(Workouts); Workouts must hold one exercise's workouts
  /// in ascending start order.
  void ProcessCurrentData();
  /// Groups workouts (ascending start order) into weeks; see the source for the rules.
  std::vector<QVRWorkoutWeek> CreateWorkoutWeeks(const std::vector<E_Workout>& workouts);
  std::vector<QVRWorkoutWeek> GetWorkoutWeeksSince(int64_t startDate) const;
  /// "day/month", no padding.
  std::string GetWeekId(int day, int month);

  /// Weekly series of WorkoutWeeks (also kept in DataPoints).
  std::vector<QVRDataPoint> GetWeeklySeries(GraphDataType metric);
  /// Rolling average over 3 points of the weekly series (series in DataPoints, average in
  /// AvgDataPoints).
  std::vector<QVRDataPoint> GetWeeklyAverageSeries(GraphDataType metric);
  /// Daily series of lastTwoWeeksWorkouts (also kept in DataPoints).
  std::vector<QVRDataPoint> GetDailySeries(GraphDataType metric);
  /// Rolling average over 3 points of the daily series.
  std::vector<QVRDataPoint> GetDailyAverageSeries(GraphDataType metric);

  std::vector<QVRDataPoint> GetDataForStaticHoldGraph() { return GetWeeklySeries(GraphDataType::StaticHoldDuration); }
  std::vector<QVRDataPoint> GetDataForWorkoutDurationGraph() { return GetWeeklySeries(GraphDataType::WorkoutDuration); }
  std::vector<QVRDataPoint> GetDataForWorkoutCountGraph() { return GetWeeklySeries(GraphDataType::WorkoutCount); }
  std::vector<QVRDataPoint> GetDataForRangeOfMotionGraph() { return GetWeeklySeries(GraphDataType::RangeOfMotion); }
  std::vector<QVRDataPoint> GetAverageDataForStaticHoldGraph() {
    return GetWeeklyAverageSeries(GraphDataType::StaticHoldDuration);
  }
  std::vector<QVRDataPoint> GetAverageDataForWorkoutDurationGraph() {
    return GetWeeklyAverageSeries(GraphDataType::WorkoutDuration);
  }
  std::vector<QVRDataPoint> GetAverageDataForWorkoutCountGraph() {
    return GetWeeklyAverageSeries(GraphDataType::WorkoutCount);
  }
  std::vector<QVRDataPoint> GetAverageDataForRangeOfMotionGraph() {
    return GetWeeklyAverageSeries(GraphDataType::RangeOfMotion);
  }
  std::vector<QVRDataPoint> GetDataForStaticHoldGraphUsingDailyData() {
    return GetDailySeries(GraphDataType::StaticHoldDuration);
  }
  std::vector<QVRDataPoint> GetDataForWorkoutDurationGraphUsingDailyData() {
    return GetDailySeries(GraphDataType::WorkoutDuration);
  }
  std::vector<QVRDataPoint> GetDataForWorkoutCountGraphUsingDailyData() {
    return GetDailySeries(GraphDataType::WorkoutCount);
  }
  std::vector<QVRDataPoint> GetDataForRangeOfMotionGraphUsingDailyData() {
    return GetDailySeries(GraphDataType::RangeOfMotion);
  }
  std::vector<QVRDataPoint> GetAverageDataForStaticHoldGraphUsingDailyData() {
    return GetDailyAverageSeries(GraphDataType::StaticHoldDuration);
  }
  std::vector<QVRDataPoint> GetAverageDataForWorkoutDurationGraphUsingDailyData() {
    return GetDailyAverageSeries(GraphDataType::WorkoutDuration);
  }
  std::vector<QVRDataPoint> GetAverageDataForWorkoutCountGraphUsingDailyData() {
    return GetDailyAverageSeries(GraphDataType::WorkoutCount);
  }
  std::vector<QVRDataPoint> GetAverageDataForRangeOfMotionGraphUsingDailyData() {
    return GetDailyAverageSeries(GraphDataType::RangeOfMotion);
  }

  std::vector<E_Workout> Workouts;
  std::vector<E_Workout> lastTwoWeeksWorkouts;
  std::vector<QVRWorkoutWeek> WorkoutWeeks;
  std::vector<QVRDataPoint> DataPoints;
  std::vector<QVRDataPoint> AvgDataPoints;

 private:
  /// Takes the database and its "Workout" table (without querying or loading).
  void Attach();
  void ClearLists();
  template <class Pred>
  void Query(Pred matches);

  const WallClock* clock_;
  storage::EntityDatabase* repo_ = nullptr;
  storage::EntityTable* workoutMeta_ = nullptr;
};

}  // namespace pp
