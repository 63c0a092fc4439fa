/*
 * Keeps lists of workouts drawn from the shared workout database and turns them into weekly totals
 * and chart series. Query fills Workouts and lastTwoWeeksWorkouts from the rows;
 * ProcessCurrentData then groups Workouts into WorkoutWeeks, which the weekly series read, while
 * the daily series read the two-week list directly. New workouts go into the database first and
 * reach the file only through a save. The lists hold handles to rows, not copies, and each
 * processor has its own lists over the one database.
 */
#include "pp/workouts/workout_data_processor.h"

#include <climits>

#include <algorithm>
#include <memory>

#include "pp/core/log.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/graph_providers.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_type.h"

namespace pp {
namespace chr = std::chrono;
using H = QVRDateTimeHelper;
using S = WorkoutSchema;

// Only the address of the clock is kept, so the clock must outlive the processor. Without
// initializing, the database handles are taken by the first query or added workout.
WorkoutDataProcessor::WorkoutDataProcessor(const WallClock& clock, bool shouldInitialize) : clock_(&clock) {
  if (shouldInitialize) Initialize();
}

// Both pointers belong to the current shared database. WorkoutDatabase::Reset replaces that
// database, so handles taken before a reset must not be used after it.
void WorkoutDataProcessor::Attach() {
  repo_ = &WorkoutDatabase::Instance();
  workoutMeta_ = repo_->FindTable("Workout");
}

void WorkoutDataProcessor::Initialize() {
  Attach();
  Workouts.clear();
  lastTwoWeeksWorkouts.clear();
  LoadAllSavedWorkouts();
  // An empty result means the shared database has no rows yet, so the file is read. The lists stay
  // empty after that read; a caller that wants the loaded workouts has to query again.
  if (Workouts.empty()) {
    QVRWorkoutSaveLoadManager::Load();
    Attach();  // loading replaces the database's rows; the handles are taken again
  }
}

template <class Pred>
void WorkoutDataProcessor::Query(Pred matches) {
  // Matches are appended, not swapped in: two calls in a row list the same workouts twice. The
  // LoadSaved methods rely on this to add one type to another, while the LoadFromDB ones clear the
  // lists first.
  if (!workoutMeta_) Attach();
  // The bound is taken once per query rather than per row: the rows are scanned in
  // microseconds, and a bound that moves during one scan would only split a midnight.
  const int64_t bound = H::TwoWeeksAgo(*clock_);
  // A handle needs a mutable row, but the predicates passed here only read, so the cast changes
  // nothing.
  const auto rows = repo_->Query(
      *workoutMeta_, [&](const storage::EntityRow& r) { return matches(E_Workout(const_cast<storage::EntityRow*>(&r))); },
      S::kStart);
  for (auto* r : rows) {
    const E_Workout w(r);
    Workouts.push_back(w);
    if (w.startEpochDate() >= bound) lastTwoWeeksWorkouts.push_back(w);
  }
}

std::vector<E_Workout>& WorkoutDataProcessor::LoadAllSavedWorkouts() {
  Query([](const E_Workout&) { return true; });
  return Workouts;
}
void WorkoutDataProcessor::LoadSavedWorkouts(WorkoutType type) {
  Query([type](const E_Workout& w) { return IsType(w, type); });
}
void WorkoutDataProcessor::LoadSavedNeckWorkouts() { LoadSavedWorkouts(WorkoutType::NeckExtension); }
void WorkoutDataProcessor::LoadSavedArmWorkouts() { LoadSavedWorkouts(WorkoutType::ShoulderFlexion); }
void WorkoutDataProcessor::LoadSavedSpineWorkouts() { LoadSavedWorkouts(WorkoutType::SpineExtension); }
void WorkoutDataProcessor::LoadSavedLegRaiseWorkouts() { LoadSavedWorkouts(WorkoutType::HipFlexion); }
void WorkoutDataProcessor::LoadSavedKneeAngleWorkouts() { LoadSavedWorkouts(WorkoutType::KneeExtension); }

void WorkoutDataProcessor::LoadAllWorkoutsFromDB() {
  ClearLists();
  LoadAllSavedWorkouts();
}
void WorkoutDataProcessor::LoadWorkoutsFromDB(WorkoutType type) {
  ClearLists();
  LoadSavedWorkouts(type);
}
void WorkoutDataProcessor::LoadWorkoutsFromDB(ExerciseType exercise) {
  // An exercise the catalog does not know leaves the lists as they were; it does not empty them.
  if (const catalog::GameInfo* game = catalog::Find(exercise)) LoadWorkoutsFromDB(game->type);
}
void WorkoutDataProcessor::LoadNeckWorkoutsFromDB() { LoadWorkoutsFromDB(WorkoutType::NeckExtension); }
void WorkoutDataProcessor::LoadArmWorkoutsFromDB() { LoadWorkoutsFromDB(WorkoutType::ShoulderFlexion); }
void WorkoutDataProcessor::LoadSpineWorkoutsFromDB() { LoadWorkoutsFromDB(WorkoutType::SpineExtension); }
void WorkoutDataProcessor::LoadLegRaiseWorkoutsFromDB() { LoadWorkoutsFromDB(WorkoutType::HipFlexion); }
void WorkoutDataProcessor::LoadKneeAngleWorkoutsFromDB() { LoadWorkoutsFromDB(WorkoutType::KneeExtension); }

void WorkoutDataProcessor::ClearLists() {
  Workouts.clear();
  lastTwoWeeksWorkouts.clear();
}

bool WorkoutDataProcessor::IsType(const E_Workout& w, WorkoutType type) {
  const catalog::GameInfo* game = catalog::Find(type);
  // The stored text key is compared, not the enum value, so a type without a catalog entry matches
  // no workout.
  return game && w.type() == game->storedKey;
}
bool WorkoutDataProcessor::IsTypeNeck(const E_Workout& w) { return IsType(w, WorkoutType::NeckExtension); }
bool WorkoutDataProcessor::IsTypeArm(const E_Workout& w) { return IsType(w, WorkoutType::ShoulderFlexion); }
bool WorkoutDataProcessor::IsTypeSpine(const E_Workout& w) { return IsType(w, WorkoutType::SpineExtension); }
bool WorkoutDataProcessor::IsTypeHipFlexion(const E_Workout& w) { return IsType(w, WorkoutType::HipFlexion); }
bool WorkoutDataProcessor::IsTypeKneeExtension(const E_Workout& w) { return IsType(w, WorkoutType::KneeExtension); }

std::vector<E_Workout> WorkoutDataProcessor::GetAllWorkoutsSince(int64_t startDate) const {
  std::vector<E_Workout> out;
  // Asks the database rather than the lists, so the answer does not depend on which type was
  // loaded last. The start date itself is included.
  storage::EntityDatabase& db = repo_ ? *repo_ : WorkoutDatabase::Instance();
  for (auto* r : db.Query(
           *db.FindTable("Workout"), [&](const storage::EntityRow& row) { return row.GetLong(S::kStart) >= startDate; },
           S::kStart)) {
    out.emplace_back(r);
  }
  return out;
}

E_Workout WorkoutDataProcessor::AddWorkoutToDatabase(const QVRWorkout& workout) {
  if (!workoutMeta_) Attach();
  // Load-when-empty also guards a processor made without initializing: the first save of a
  // run must never write a history without the one on disk.
  if (!QVRWorkoutSaveLoadManager::LoadAttempted() && workoutMeta_->size() == 0) {
    QVRWorkoutSaveLoadManager::Load();
    Attach();
  }
  if (!WorkoutLimits::TimestampInRange(workout.startEpochDate) || !WorkoutLimits::TimestampInRange(workout.endEpochDate)) {
    // Such a row would make the whole history unreadable at the next start.
    log::Error("WorkoutDataProcessor: not adding the workout ", workout.ToString(), ": its time is outside 1900 to 2199");
    return E_Workout();
  }
  // The identity is left out here because NewUid builds it from the row's id, which exists only
  // once the row does.
  const storage::FieldValue values[] = {{S::kType, workout.type},
                                        {S::kStart, workout.startEpochDate},
                                        {S::kEnd, workout.endEpochDate},
                                        {S::kMin, static_cast<double>(workout.currentMin)},
                                        {S::kMax, static_cast<double>(workout.currentMax)}};
  std::string error;
  storage::EntityRow* row = repo_->CreateRow(*workoutMeta_, values, &error);
  if (!row) {
    log::Error("WorkoutDataProcessor: cannot add the workout ", workout.ToString(), ": ", error);
    return E_Workout();
  }
  // All or nothing: a workout whose identity or holds could not be stored is taken out again.
  bool complete = repo_->Set(*row, S::kUid, WorkoutDatabase::NewUid(*row), &error);
  for (size_t i = 0; complete && i < workout.staticHolds.size(); ++i) {
    const auto& hold = workout.staticHolds[i];
    const storage::FieldValue hv[] = {{S::kHoldDuration, static_cast<double>(hold.Duration())},
                                      {S::kHoldHeight, static_cast<double>(hold.HeightAvgPercent())}};
    // The first hold that is refused ends the loop through `complete`, and its error text is the
    // one logged below.
    complete = repo_->CreateNestedRow(*row, S::kHolds, hv, &error) != nullptr;
  }
  if (!complete) {
    log::Error("WorkoutDataProcessor: cannot add the workout ", workout.ToString(), ": ", error);
    std::string undo;
    if (!repo_->DeleteRow(*row, &undo)) log::Error("WorkoutDataProcessor: cannot take it out again: ", undo);
    return E_Workout();
  }
  E_Workout added(row);
  // Only Workouts takes the new handle; lastTwoWeeksWorkouts is filled by queries alone.
  Workouts.push_back(added);
  return added;
}

bool WorkoutDataProcessor::SaveCurrentState() { return QVRWorkoutSaveLoadManager::Save(); }

void WorkoutDataProcessor::DeleteSaveFile() {
  QVRWorkoutSaveLoadManager::Delete();
  // The rows go too: every save writes the whole database, so rows left in memory would
  // bring the deleted workouts back with the next one. Row memory stays allocated, so other
  // processors' lists read stale but valid rows until they query again.
  if (repo_ && workoutMeta_) {
    // Walks a copy of the row list, since deleting takes rows out of the table while the loop
    // runs.
    for (storage::EntityRow* row : std::vector<storage::EntityRow*>(workoutMeta_->rows())) {
      std::string error;
      if (!repo_->DeleteRow(*row, &error)) log::Error("WorkoutDataProcessor: cannot delete a workout: ", error);
    }
  }
  Workouts.clear();
  lastTwoWeeksWorkouts.clear();
  // With the rows gone this tries the file again. If the file could not be deleted and is still
  // readable, its workouts come back into the database.
  Initialize();
}

// --- weekly aggregation -------------------------------------------------------------------

void WorkoutDataProcessor::ProcessCurrentData() { WorkoutWeeks = CreateWorkoutWeeks(Workouts); }

// Day and month only, so weeks a year apart can share an id: both 6 April 2020 and 6 April 2026
// give "6/4".
std::string WorkoutDataProcessor::GetWeekId(int day, int month) {
  return std::to_string(day) + "/" + std::to_string(month);
}

std::vector<QVRWorkoutWeek> WorkoutDataProcessor::CreateWorkoutWeeks(const std::vector<E_Workout>& workouts) {
  // The grouping walks `workouts` as given; Workouts is left as a sorted copy.
  const std::vector<E_Workout> input = workouts;
  // The copy matters because ProcessCurrentData passes Workouts itself: sorting it would otherwise
  // reorder the very list being grouped.
  Workouts = input;
  std::stable_sort(Workouts.begin(), Workouts.end(),
                   [](const E_Workout& a, const E_Workout& b) { return a.CompareTo(b) < 0; });
  std::vector<QVRWorkoutWeek> weeks;
  if (input.empty()) return weeks;

  // The first week starts at the first workout itself and ends on the Sunday after the day
  // after it; every later week runs from Monday 00:00:00 to Sunday 23:59:59.099.
  LocalDateTime weekStart = H::UnixTimeStampToDateTime(input.front().startEpochDate());
  // The added day moves a Sunday start into the next week: a first workout on Sunday the 7th opens
  // a week that ends on Sunday the 14th.
  LocalDateTime weekEnd = H::GetClosestWeekEnd(weekStart + chr::days(1));
  int64_t weekStartEpoch = H::DateTimeToUnixTimeStamp(weekStart);
  int holdLength = 0;
  float workoutLength = 0.0f;
  int count = 0;
  float weightedSum = 0.0f;

  auto close = [&] {
    const auto start = H::Split(weekStart);
    const auto end = H::Split(weekEnd);
    // The average height is weighted by hold time: 10 s at 0.5 and 30 s at 0.9 give (5 + 27) / 40
    // = 0.8. A week whose whole-second hold total is 0 gets 0 instead of a division by zero.
    weeks.emplace_back(weekStartEpoch, start.year, start.month, start.day, end.day, GetWeekId(start.day, start.month),
                       holdLength, workoutLength, count,
                       holdLength == 0 ? 0.0f : weightedSum / static_cast<float>(holdLength));
  };
  auto advance = [&] {
    // From a week ending Sunday the 7th, one day on is Monday the 8th, whose week start is the 8th
    // at 00:00; another day on leads to the end on Sunday the 14th.
    weekStart = H::GetClosestWeekStart(weekEnd + chr::days(1));
    weekEnd = H::GetClosestWeekEnd(weekStart + chr::days(1));
    weekStartEpoch = H::DateTimeToUnixTimeStamp(weekStart);
  };

  for (const E_Workout& w : input) {
    const LocalDateTime t = H::UnixTimeStampToDateTime(w.startEpochDate());
    const int h = E_WorkoutExtensions::GetTotalStaticHoldLength(w);
    const float l = static_cast<float>(w.endEpochDate() - w.startEpochDate());
    const float s = E_WorkoutExtensions::GetStaticHoldWeightedSum(w);
    // Only the upper end is tested. A workout dated before the current week, possible when the
    // input is not sorted, is counted in the current week, as weeks never step back.
    if (t <= weekEnd) {
      // Adds in 64 bits and clamps, because many capped workout totals could together overflow an
      // int.
      holdLength = static_cast<int>(std::clamp<int64_t>(int64_t{holdLength} + h, INT_MIN, INT_MAX));
      workoutLength += l;
      weightedSum += s;
      ++count;
      continue;
    }
    close();
    advance();
    holdLength = 0;
    workoutLength = 0.0f;
    weightedSum = 0.0f;
    count = 0;
    // Weeks without workouts in between, at most 100 per gap; past that the workout is
    // counted in the week reached.
    for (int empty = 0; t > weekEnd && empty < 100; ++empty) {
      // The totals are zero here, so this records an empty week. After a week ending on the 7th, a
      // workout on the 24th gives empty weeks for the 8th to 14th and 15th to 21st, then stops at
      // the 22nd.
      close();
      advance();
    }
    holdLength = h;
    workoutLength = l;
    weightedSum = s;
    count = 1;
  }
  // A week is closed in the loop only when a later workout passes its end, so the last one is
  // still open here.
  close();
  return weeks;
}

std::vector<QVRWorkoutWeek> WorkoutDataProcessor::GetWorkoutWeeksSince(int64_t startDate) const {
  std::vector<QVRWorkoutWeek> out;
  // Compares the week's start, so a week that began before the given date is left out even if it
  // contains that date.
  for (const auto& w : WorkoutWeeks)
    if (w.StartEpochDate() >= startDate) out.push_back(w);
  return out;
}

namespace {
std::unique_ptr<QVRGraphProviderBase> MakeProvider(GraphDataType metric, const WallClock& clock) {
  switch (metric) {
    case GraphDataType::StaticHoldDuration: return std::make_unique<QVRStaticHoldDurationGraphProvider>(clock);
    case GraphDataType::WorkoutDuration: return std::make_unique<QVRWorkoutDurationGraphProvider>(clock);
    case GraphDataType::WorkoutCount: return std::make_unique<QVRWorkoutCountGraphProvider>(clock);
    case GraphDataType::RangeOfMotion: return std::make_unique<QVRRangeOfMotionGraphProvider>(clock);
  }
  return std::make_unique<QVRGraphProviderBase>(clock);
}
}  // namespace

std::vector<QVRDataPoint> WorkoutDataProcessor::GetWeeklySeries(GraphDataType metric) {
  // Reads WorkoutWeeks as last built, so ProcessCurrentData must run after the workouts change.
  // DataPoints is shared with the daily series and holds whichever was asked for last.
  DataPoints = MakeProvider(metric, *clock_)->GetGraphData(WorkoutWeeks);
  return DataPoints;
}

std::vector<QVRDataPoint> WorkoutDataProcessor::GetWeeklyAverageSeries(GraphDataType metric) {
  // Called for its effect: it refreshes DataPoints, which the averaging then reads.
  GetWeeklySeries(metric);
  AvgDataPoints = QVRGraphProviderBase::GetRollingAverage(DataPoints, 3);
  return AvgDataPoints;
}

std::vector<QVRDataPoint> WorkoutDataProcessor::GetDailySeries(GraphDataType metric) {
  DataPoints = MakeProvider(metric, *clock_)->GetGraphData(lastTwoWeeksWorkouts);
  return DataPoints;
}

std::vector<QVRDataPoint> WorkoutDataProcessor::GetDailyAverageSeries(GraphDataType metric) {
  GetDailySeries(metric);
  AvgDataPoints = QVRGraphProviderBase::GetRollingAverage(DataPoints, 3);
  return AvgDataPoints;
}

}  // namespace pp
