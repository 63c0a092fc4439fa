// The workout store at the size of a long history: 10,000 workouts with 5 holds each.
// Save (serialize + atomic replace with fsync), load (read + check + cache), and the graph
// work done when a graph is bound to an exercise (query, week grouping, all eight series).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/graph_providers.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_entities.h"
#include "pp/workouts/workout_type.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;

// Times saving, loading and graphing against one synthetic history, built when a benchmark first
// asks for it. All four benchmarks share its temporary folder and the static WorkoutDatabase.
// Saving writes the tables in memory, while loading empties them and reads the file back, which
// leaves them filled for whichever benchmark follows.
constexpr int kWorkouts = 10000;

struct History {
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("pp-bench-workouts-" + std::to_string(::getpid()));
  ManualWallClock clock{std::chrono::system_clock::now()};

  History() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Must come before the Save below, so that the file lands in the temporary folder.
    QVRWorkoutSaveLoadManager::SetDataFolder(folder);
    WorkoutDatabase::Reset();
    WorkoutDataProcessor p(clock);
    // About 27 workouts a day over the last year, the five exercises in turn.
    const int64_t now = QVRDateTimeHelper::CurrentTimeStamp(clock);
    for (int i = 0; i < kWorkouts; ++i) {
      // Integer division makes the step 3153 s, so the last start (i = 9999) lies 9153 s before
      // now and no workout ends in the future.
      const int64_t start = now - int64_t{365} * 86400 + int64_t{i} * (365 * 86400 / kWorkouts);
      std::vector<QVRStaticHold> holds;
      // The first value cycles through 20 to 89: for i = 68 the five holds get 88, 89, 20, 21 and
      // 22.
      for (int h = 0; h < 5; ++h) holds.emplace_back(20.0f + static_cast<float>((i + h) % 70), 1.5f + 0.5f * h);
      p.AddWorkoutToDatabase(QVRWorkout(WorkoutUtils::GetKeyFromType(static_cast<WorkoutType>(i % 5)), start,
                                        start + 120 + i % 300, 0, 100, std::move(holds)));
    }
    // Puts the file on disk even when a filter runs the load benchmark alone.
    QVRWorkoutSaveLoadManager::Save();
  }
  ~History() { fs::remove_all(folder); }
};

// The function-local static is built once, however often the library re-enters a benchmark to
// settle its iteration count, and its destructor removes the folder at exit.
History& TheHistory() {
  static History h;
  return h;
}

void BM_SaveWorkouts(benchmark::State& state) {
  TheHistory();
  for (auto _ : state) {
    if (!QVRWorkoutSaveLoadManager::Save()) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(QVRWorkoutSaveLoadManager::FilePath()));
}
BENCHMARK(BM_SaveWorkouts)->Unit(benchmark::kMillisecond);

void BM_LoadWorkouts(benchmark::State& state) {
  TheHistory();
  for (auto _ : state) {
    state.PauseTiming();
    WorkoutDatabase::Reset();  // a new run: the store starts empty
    state.ResumeTiming();
    if (!QVRWorkoutSaveLoadManager::Load()) state.SkipWithError("load failed");
  }
  state.counters["workouts"] = static_cast<double>(WorkoutDatabase::Instance().FindTable("Workout")->size());
}
BENCHMARK(BM_LoadWorkouts)->Unit(benchmark::kMillisecond);

void BM_AggregateAndAllSeries(benchmark::State& state) {
  History& h = TheHistory();
  CultureInfo::SetShortDatePattern("dd.MM.yyyy");
  WorkoutDataProcessor p(h.clock);
  size_t points = 0;
  for (auto _ : state) {
    p.LoadAllWorkoutsFromDB();
    p.ProcessCurrentData();
    // Restarted every pass, so the counter reports one pass rather than a sum over iterations.
    points = 0;
    for (auto m : {GraphDataType::StaticHoldDuration, GraphDataType::WorkoutDuration, GraphDataType::WorkoutCount,
                   GraphDataType::RangeOfMotion}) {
      points += p.GetWeeklyAverageSeries(m).size() + p.DataPoints.size();
      points += p.GetDailyAverageSeries(m).size() + p.DataPoints.size();
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["weeks"] = static_cast<double>(p.WorkoutWeeks.size());
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_AggregateAndAllSeries)->Unit(benchmark::kMillisecond);

// The history holds 2,000 shoulder workouts, those with i % 5 == 1.
void BM_AggregateOneExercise(benchmark::State& state) {
  History& h = TheHistory();
  WorkoutDataProcessor p(h.clock);
  for (auto _ : state) {
    p.LoadArmWorkoutsFromDB();
    p.ProcessCurrentData();
    for (auto m : {GraphDataType::StaticHoldDuration, GraphDataType::WorkoutDuration, GraphDataType::WorkoutCount,
                   GraphDataType::RangeOfMotion}) {
      benchmark::DoNotOptimize(p.GetWeeklyAverageSeries(m));
      benchmark::DoNotOptimize(p.GetDailyAverageSeries(m));
    }
  }
}
BENCHMARK(BM_AggregateOneExercise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
