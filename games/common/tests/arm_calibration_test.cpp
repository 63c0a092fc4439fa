// The shoulder game's stand-in scene ("5_Tomato_Scene") end to end: a synthetic arm-raise
// recording replayed into it headless, as `pebble-pals --movement FILE` runs it. The first hold
// completes the automatic calibration, the second reads both arms near the top on the progress
// cells, the rest after it near 0. Screens are saved (arm_calibration_*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pp/catalog/game_catalog.h"
#include "pp/core/world.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/image/image.h"
#include "pp/l10n/localization.h"
#include "pp/render/frame.h"
#include "pp/render/render_system.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/ui/ui_system.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;

struct ShotSystem final : System {
  RenderSystem* render = nullptr;
  bool armed = false;
  void OnRender(World& world) override {
    if (!armed) return;
    armed = false;
    render->Render(world);
  }
};

TEST(ArmTryout, ASyntheticArmRaiseCalibratesThenFillsBothProgressCells) {
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::ShoulderFlexion;
  o.side = vision::synth::Side::Both;
  o.reps = 2;
  o.holdSeconds = 6.0;
  o.leadInSeconds = 1.0;
  const auto reps = vision::synth::PlanReps(o);

  World world;
  if (const char* src = std::getenv("PP_SOURCE_DIR"))
    world.AddSystem<l10n::Localization>(fs::path(src) / "assets" / "l10n");
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  RenderSystem render(&presenter);
  render.AddLayer(&ui::UISystem::Install(world));
  auto& shots = world.AddSystem<ShotSystem>();
  shots.render = &render;
  auto& replay = world.AddSystem<vision::movement::Replay>(vision::synth::Synthesize(o), false);
  RegisterArmTryoutScene(world);
  world.LoadSceneNow(catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName);
  world.Frame(1.0 / 30);
  auto* screen = world.FindAnyObject<ArmCalibrationScreen>();
  ASSERT_NE(screen, nullptr);
  auto* cells = world.FindAnyObject<ArmProgressCells>();
  ASSERT_NE(cells, nullptr);
  int finished = 0;
  Connection c = screen->onFinished.Subscribe([&] { ++finished; });

  auto shot = [&](const char* name) {
    presenter.Prepare(world.screen());
    shots.armed = true;
    world.Frame(1.0 / 30);
    const char* dir = std::getenv("PP_BINARY_DIR");
    const fs::path out = (dir ? fs::path(dir) : fs::temp_directory_path()) / (std::string("arm_calibration_") + name + ".png");
    EXPECT_TRUE(SaveFramePng(render.frame(), out));
  };
  auto until = [&](double t) {
    while (world.time().unscaledTime() < t && !replay.finished()) world.Frame(1.0 / 30);
  };
  until(reps[0].holdStart + 2.5);
  EXPECT_TRUE(tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen);
  EXPECT_EQ(screen->instructionTerm(), "Hold still");
  shot("filling");
  until(reps[0].holdEnd);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(screen->finished());
  until(reps[1].holdStart + 1.0);
  EXPECT_GT(cells->leftHandProgress->Value(), 0.9f);
  EXPECT_GT(cells->rightHandProgress->Value(), 0.9f);
  shot("both_up");
  until(reps[1].end + 1.2);
  EXPECT_LT(cells->leftHandProgress->Value(), 0.1f);
  EXPECT_LT(cells->rightHandProgress->Value(), 0.1f);
  EXPECT_EQ(finished, 1);
  c.Disconnect();
  world.RegisterScene("after", [](World&) {});
  world.LoadSceneNow("after");
  vision::blazepose::BlazePoseSample::ResetPublished();
  vision::blazepose::BlazePoseSample::kamanFilterPasses = 7;
  tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
}

}  // namespace
}  // namespace pp::games::common
