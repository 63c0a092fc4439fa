/*
 * Runs a world without a window and draws only the frames a test asks for. Taking a picture arms a
 * flag and runs a step; the drawing system finds the flag set in that step's render pass, draws
 * once, and the renderer's frame is written as a PNG. The fixture builds on this and shares static
 * workout storage with other tests, so it resets that storage at both ends.
 */
#include "pp/testsupport/game_scene.h"

#include <cstdlib>
#include <utility>

#include "pp/fx/fx.h"
#include "pp/navigation/scene_names.h"
#include "pp/testsupport/shared_data.h"
#include "pp/ui/ui_system.h"
#include "pp/vision/movement/replay.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp::testsupport {
namespace fs = std::filesystem;

fs::path ScreenshotPath(const std::string& fileName) {
  const char* dir = std::getenv("PP_BINARY_DIR");
  return (dir && *dir ? fs::path(dir) : fs::temp_directory_path()) / fileName;
}

struct Screenshots::DrawOnRequest final : System {
  RenderSystem* render = nullptr;
  bool armed = false;
  void OnRender(World& world) override {
    if (!armed) return;
    // Cleared before drawing, so a step that runs three frames gets a picture of the first only.
    armed = false;
    render->Render(world);
  }
};

Screenshots::Screenshots(World& world, HeadlessPresenter::Options frame)
    : world_(world), presenter_(std::move(frame)), render_(std::make_unique<RenderSystem>(&presenter_)) {
  render_->AddLayer(&ui::UISystem::Install(world));
  draw_ = &world.AddSystem<DrawOnRequest>();
  draw_->render = render_.get();
}

Screenshots::~Screenshots() = default;

fs::path Screenshots::Take(const std::string& fileName, const std::function<void()>& step) {
  presenter_.Prepare(world_.screen());
  draw_->armed = true;
  step();
  const fs::path out = ScreenshotPath(fileName);
  EXPECT_TRUE(SaveFramePng(render_->frame(), out)) << out;
  return out;
}

fs::path Screenshots::Take(const std::string& fileName, double seconds) {
  return Take(fileName, [&] { world_.Frame(seconds); });
}

int ReplayRecording(World& world, const vision::movement::Recording& recording, const std::function<void()>& load,
                    double frameSeconds, int maxFrames, const std::function<void(int)>& frame) {
  const auto& replay = world.AddSystem<vision::movement::Replay>(recording, false);
  load();
  int frames = 0;
  // The end is tested before each frame: a recording that finishes during frame(9) returns 10, and
  // a result equal to maxFrames may mean it was cut off.
  for (; !replay.finished() && frames < maxFrames; ++frames) {
    if (frame) frame(frames);
    else world.Frame(frameSeconds);
  }
  return frames;
}

void GameSceneTest::MakeWorld(const GameSceneOptions& options) {
  options_ = options;
  folder_ = MakeTempFolder(options.label);
  WorkoutDatabase::Reset();
  QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
  world_ = std::make_unique<World>(WorldOptions{options.seed, nullptr, &clock_});
  input_ = &world_->AddSystem<InputSystem>();
  shots_ = std::make_unique<Screenshots>(*world_);
  world_->RegisterScene(scene_names::kMeta, [](World&) {});
  // The handler writes to this fixture, so the connection must not outlive it; requests without a
  // pack are not counted.
  connections_.push_back(QVR_FXActions::onFXPackRequested.Subscribe([this](const FXRequest& r) {
    if (r.pack) ++fx_[r.pack->name];
  }));
}

void GameSceneTest::TearDown() {
  connections_.clear();
  world_.reset();
  shots_.reset();
  WorkoutDatabase::Reset();
  // Still empty when the test never called MakeWorld; a failed removal is ignored.
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

void GameSceneTest::Shot(const std::string& name) {
  shots_->Take(options_.shotPrefix + name + ".png", options_.frameSeconds);
}

std::vector<E_Workout> GameSceneTest::Saved() {
  WorkoutDatabase::Reset();
  WorkoutDataProcessor p(clock_);
  p.LoadAllWorkoutsFromDB();
  return p.Workouts;
}

}  // namespace pp::testsupport
