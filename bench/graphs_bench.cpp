// The progress scene on a long history: 10,000 workouts over the last year (2,000 per
// exercise, 5 holds each). Opening the scene up to its first rendered frame (build, the first
// graph's store query, week grouping and series, layout and drawing at 1280x720), and then
// switching metric or moving the slider with the frame that shows the change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/render/render_system.h"
#include "pp/storage/files.h"
#include "pp/ui/ui_system.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/screens/graph_screens.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_entities.h"
#include "pp/workouts/workout_type.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::workouts::screens;

constexpr int kWorkouts = 10000;
constexpr double kFrame = 1.0 / 60.0;

struct History {
  fs::path folder = fs::temp_directory_path() / ("pp-bench-graphs-" + std::to_string(::getpid()));
  ManualWallClock clock{std::chrono::system_clock::now()};

  History() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    QVRWorkoutSaveLoadManager::SetDataFolder(folder);
    WorkoutDatabase::Reset();
    WorkoutDataProcessor p(clock);
    const int64_t now = QVRDateTimeHelper::CurrentTimeStamp(clock);
    for (int i = 0; i < kWorkouts; ++i) {
      const int64_t start = now - int64_t{365} * 86400 + int64_t{i} * (365 * 86400 / kWorkouts);
      std::vector<QVRStaticHold> holds;
      for (int h = 0; h < 5; ++h) holds.emplace_back(20.0f + static_cast<float>((i + h) % 70), 1.5f + 0.5f * h);
      p.AddWorkoutToDatabase(QVRWorkout(WorkoutUtils::GetKeyFromType(static_cast<WorkoutType>(i % 5)), start,
                                        start + 120 + i % 300, 0, 100, std::move(holds)));
    }
  }
  ~History() { fs::remove_all(folder); }
};

History& TheHistory() {
  static History h;
  return h;
}

/// The app's systems on a 1280x720 screen, rendering without a presenter.
struct App {
  Preferences prefs;
  World world;
  RenderSystem* render = nullptr;
  explicit App(const WallClock& clock) : world(WorldOptions{1, &prefs, &clock}) {
    world.screen().width = 1280;
    world.screen().height = 720;
    world.AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
    world.AddSystem<InputSystem>();
    render = &world.AddSystem<RenderSystem>();
    ui::UISystem::Install(world);
    RegisterGraphScene(world);
  }
};

void BM_OpenGraphSceneFirstFrame(benchmark::State& state) {
  History& h = TheHistory();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>(h.clock);
    state.ResumeTiming();
    app->world.LoadSceneNow("8_Graph_Exercise_Documentation");
    app->world.Run(1, kFrame);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenGraphSceneFirstFrame)->Unit(benchmark::kMillisecond);

void BM_SwitchMetric(benchmark::State& state) {
  History& h = TheHistory();
  App app(h.clock);
  app.world.LoadSceneNow("8_Graph_Exercise_Documentation");
  app.world.Run(30, kFrame);  // the warm-up has computed every graph's series
  auto* m = app.world.FindAnyObject<AdvanceGraphUIManager>();
  void (AdvanceGraphUIManager::*open[4])() = {
      &AdvanceGraphUIManager::OpenStaticHoldGraph, &AdvanceGraphUIManager::OpenTotalDurationGraph,
      &AdvanceGraphUIManager::OpenWorkoutGraph, &AdvanceGraphUIManager::OpenRangeGraph};
  int i = 0;
  for (auto _ : state) {
    (m->*open[++i % 4])();
    app.world.Run(1, kFrame);
  }
}
BENCHMARK(BM_SwitchMetric)->Unit(benchmark::kMillisecond);

/// A frame of the first 20 after opening: the warm-up computes one graph's series in it.
void BM_WarmUpFrame(benchmark::State& state) {
  History& h = TheHistory();
  std::unique_ptr<App> app;
  int frame = 0;
  for (auto _ : state) {
    if (frame % 18 == 0) {
      state.PauseTiming();
      app = std::make_unique<App>(h.clock);
      app->world.LoadSceneNow("8_Graph_Exercise_Documentation");
      app->world.Run(1, kFrame);
      state.ResumeTiming();
    }
    app->world.Run(1, kFrame);
    ++frame;
  }
}
BENCHMARK(BM_WarmUpFrame)->Unit(benchmark::kMillisecond);

void BM_MoveSlider(benchmark::State& state) {
  History& h = TheHistory();
  App app(h.clock);
  app.world.LoadSceneNow("8_Graph_Exercise_Documentation");
  app.world.Run(30, kFrame);
  auto* m = app.world.FindAnyObject<AdvanceGraphUIManager>();
  ui::Slider* slider = m->currentGraph()->weeksSlider.get();
  int v = 0;
  for (auto _ : state) {
    v = (v + 7) % 27;  // weekly and daily values in turn
    slider->SetValue(static_cast<float>(v));
    app.world.Run(1, kFrame);
  }
}
BENCHMARK(BM_MoveSlider)->Unit(benchmark::kMillisecond);

/// A frame with nothing changed, for comparison.
void BM_IdleFrame(benchmark::State& state) {
  History& h = TheHistory();
  App app(h.clock);
  app.world.LoadSceneNow("8_Graph_Exercise_Documentation");
  app.world.Run(90, kFrame);  // after the fade
  for (auto _ : state) app.world.Run(1, kFrame);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
