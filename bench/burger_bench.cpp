// The burger builder's frame, the way the desktop game runs it.
//
//   BM_BurgerGameFrame       one frame of the game in play, drawn at 1280 x 720 (the portrait
//                            scene is 720 x 1280): the game's behaviours (the arm state machine
//                            with its holds, trays, hands, stacking, eating and the monster), the
//                            arm input, the pose driver's frame-loop share and the whole picture,
//                            comparable with BM_BunnyGameFrame. The model's results come from a
//                            looping synthetic recording (single raises that build a burger, then
//                            both arms held up to feed it). Arg 0: the same frames without drawing.
//   BM_BurgerDrawFullBurger  drawing one frame with a full burger on the plate, without and with
//                            bites (the bites clip every stacked picture).
//
// On one core: taskset -c 2 bench_burger. PP_BENCH_SHOT=FILE.png saves the last game frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/render/frame.h"
#include "pp/render/render_system.h"
#include "pp/render/renderer.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/ui/ui_system.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/save_load_manager.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::games::burger;
namespace synth = vision::synth;

constexpr double kFrame = 1.0 / 60.0;

synth::Options Arms(synth::Side side, int reps, double hold, double rest, uint64_t seed) {
  synth::Options o;
  o.exercise = synth::Exercise::ShoulderFlexion;
  o.side = side;
  o.reps = reps;
  o.holdSeconds = hold;
  o.restSeconds = rest;
  o.leadInSeconds = 1.0;
  o.seed = seed;
  return o;
}

/// The arm calibration (both arms held up), then three single raises and a both-arm hold.
vision::movement::Recording Session() {
  vision::movement::Recording rec = synth::Synthesize(Arms(synth::Side::Both, 1, 7.0, 1.5, 5));
  vision::movement::Append(rec, synth::Synthesize(Arms(synth::Side::Alternate, 3, 1.0, 1.2, 6)));
  vision::movement::Append(rec, synth::Synthesize(Arms(synth::Side::Both, 1, 4.5, 4.5, 7)));
  return rec;
}

/// A world drawing at 1280 x 720 like the desktop window, in the burger scene after the arm
/// calibration. Its workouts go to a temporary folder, never to the user's workouts.dat.
struct Game {
  fs::path data = fs::temp_directory_path() / ("burger-bench-" + std::to_string(::getpid()));
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  RenderSystem render{&presenter};
  std::unique_ptr<World> world = std::make_unique<World>(WorldOptions{1});
  bool playing = false;

  Game() {
    fs::create_directories(data);
    QVRWorkoutSaveLoadManager::SetDataFolder(data);
    render.AddLayer(&ui::UISystem::Install(*world));
    RegisterBurgerScene(*world);
    world->AddSystem<vision::movement::Replay>(Session(), true);
    world->LoadSceneNow(catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName);
    presenter.Prepare(world->screen());
    // The instruction pages hold the calibration back until "Let's go!".
    if (auto* pages = world->FindAnyObject<games::common::InstructionScreen>()) pages->Start();
    auto* screen = world->FindAnyObject<games::common::ArmCalibrationScreen>();
    if (!screen) return;
    Connection c = screen->onFinished.Subscribe([this] { playing = true; });
    for (int i = 0; i < 30 * 60 && !playing; ++i) world->Frame(kFrame);
    world->Run(60, kFrame);  // the trays come down
  }
  /// One frame of `seconds`: behaviours, routines, tweens, then (when `draw`) the picture.
  void Frame(double seconds, bool draw) {
    world->Frame(seconds);
    if (!draw) return;
    presenter.Prepare(world->screen());
    render.Render(*world);
  }
  ~Game() {
    world.reset();
    vision::blazepose::BlazePoseSample::ResetPublished();
    tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

void BM_BurgerGameFrame(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  Game g;
  if (!g.playing) {
    state.SkipWithError("the recording did not complete the arm calibration");
    return;
  }
  for (auto _ : state) g.Frame(kFrame, draw);
  if (auto* builder = g.world->FindAnyObject<BurgerBuilder>()) state.counters["burgers"] = builder->burgersEaten();
  state.counters["renderers"] = g.render.stats().renderers;
  state.counters["width"] = g.render.frame().width();
  state.counters["height"] = g.render.frame().height();
  state.SetLabel(draw ? "whole frame, 1280x720 window" : "scene logic only");
  if (const char* out = std::getenv("PP_BENCH_SHOT"); out && draw) SaveFramePng(g.render.frame(), out);
}
BENCHMARK(BM_BurgerGameFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BurgerDrawFullBurger(benchmark::State& state) {
  Game g;
  if (!g.playing) {
    state.SkipWithError("the recording did not complete the arm calibration");
    return;
  }
  auto* builder = g.world->FindAnyObject<BurgerBuilder>();
  // A full stack: the bottom bun, six ingredients and the top bun.
  for (int i = 0; i < 8; ++i)
    builder->CreateAndSpawnDummyIngredientObjectOnBurger(
        builder->burgerIngredients[static_cast<size_t>(i) % builder->burgerIngredients.size()]);
  g.world->Run(60, kFrame);
  const bool bitten = state.range(0) != 0;
  if (bitten) {
    const auto bites = DefaultBites();
    for (const Ref<Object>& e : builder->currentBurgerIngredients)
      if (auto* r = e ? e->GetComponent<SpriteRenderer>() : nullptr) r->cutouts = bites[2].discs;
  }
  for (auto _ : state) {
    g.presenter.Prepare(g.world->screen());
    g.render.Render(*g.world);
  }
  state.SetLabel(bitten ? "whole frame, three bites taken" : "whole frame, no bites");
}
BENCHMARK(BM_BurgerDrawFullBurger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
