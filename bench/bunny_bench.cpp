// The bunny jumper's frame, the way the desktop game runs it.
//
//   BM_BunnyGameFrame    one frame of the game in play, drawn at 1280 x 720 (the portrait scene
//                        is 720 x 1280): the game's behaviours, the leg input, the pose driver's
//                        frame-loop share and the whole picture. The model's results arrive as
//                        from its worker thread: a looping movement recording of alternating
//                        leg raises takes the model's place. Goal: 6 ms on one core.
//   BM_BunnyLiveWebcam   the scene with the real MoveNet model on its worker thread and the squat
//                        video as the camera, run for 10 s of real time paced at 60 frames per
//                        second like the window's loop, in the calibration (the camera picture
//                        and the skeleton drawn). Counters: frames and pose results per second
//                        and the frame time. Goal: 30 per second on 2 cores:
//                            taskset -c 2,3 bench_bunny --benchmark_filter=Live
//   BM_CalibrationCameraPicture  a frame of the leg calibration (the portrait scene drawn at
//                        720 x 1280, its camera view about 630 pixels square showing a 1280 x 720
//                        camera picture cropped square and mirrored as the pose driver shows
//                        it): /0 the same picture as the frame before, /1 a new camera picture
//                        (a webcam brings one every frame or two). One core:
//                            taskset -c 2 bench_bunny --benchmark_filter=CameraPicture
//
// The video and model come from the shared data folder ($PEBBLE_PALS_SHARED, else ../shared
// beside the source tree) or the model folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "pp/games/common/instruction_screen.h"
#include "pp/camera/camera_system.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/world.h"
#include "pp/games/bunny/bunny_game.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/image/image.h"
#include "pp/render/frame.h"
#include "pp/render/render_system.h"
#include "pp/ui/ui_system.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/synth/synth.h"
#include "pp/vision/texture_resizer.h"
#include "pp/workouts/save_load_manager.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using Clock = std::chrono::steady_clock;

fs::path Shared(const std::string& rel) {
  const char* env = std::getenv("PEBBLE_PALS_SHARED");
  const fs::path dir = env && *env ? fs::path(env) : fs::path(PP_SOURCE_DIR).parent_path() / "shared";
  return dir / rel;
}

/// A world drawing at 1280 x 720 like the desktop window, with the bunny scene registered. Its
/// workouts go to a temporary folder, never to the user's workouts.dat.
struct Game {
  fs::path data = fs::temp_directory_path() / ("bunny-bench-" + std::to_string(::getpid()));
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  RenderSystem render{&presenter};
  std::unique_ptr<World> world = std::make_unique<World>(WorldOptions{1});
  Game() {
    fs::create_directories(data);
    QVRWorkoutSaveLoadManager::SetDataFolder(data);
    render.AddLayer(&ui::UISystem::Install(*world));
    games::bunny::RegisterBunnyScene(*world);
  }
  /// One frame of `seconds`: behaviours, routines, tweens, then the picture.
  void Frame(double seconds) {
    world->Frame(seconds);
    presenter.Prepare(world->screen());
    render.Render(*world);
  }
  ~Game() {
    world.reset();
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

void BM_BunnyGameFrame(benchmark::State& state) {
  namespace synth = vision::synth;
  synth::Options calibration;
  calibration.reps = 2;
  calibration.holdSeconds = 8.0;
  calibration.seed = 7;
  synth::Options raises;
  raises.reps = 10;
  raises.holdSeconds = 1.0;
  raises.side = synth::Side::Alternate;
  vision::movement::Recording rec = synth::Synthesize(calibration);
  vision::movement::Append(rec, synth::Synthesize(raises));
  Game g;
  g.world->AddSystem<vision::movement::Replay>(std::move(rec), true);
  g.world->LoadSceneNow(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName);
  if (auto* pages = g.world->FindAnyObject<games::common::InstructionScreen>()) pages->Start();
  auto* screen = g.world->FindAnyObject<games::common::LegCalibrationScreen>();
  if (!screen) {
    state.SkipWithError("no calibration screen in the bunny scene");
    return;
  }
  // The calibration from the recording's two holds (not measured), then play.
  bool playing = false;
  Connection c = screen->onFinished.Subscribe([&] { playing = true; });
  for (int i = 0; i < 60 * 60 && !playing; ++i) g.world->Frame(1.0 / 60.0);
  if (!playing) {
    state.SkipWithError("the recording did not complete the calibration");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    g.Frame(1.0 / 60.0);
    ++frames;
  }
  state.counters["jumps"] = g.world->FindAnyObject<games::bunny::BunnyJumpBehaviour>()->jumpsMade();
  state.counters["renderers"] = g.render.stats().renderers;
  state.counters["width"] = g.render.frame().width();
  state.counters["height"] = g.render.frame().height();
  if (const char* out = std::getenv("PP_BENCH_SHOT")) SaveFramePng(g.render.frame(), out);
}
BENCHMARK(BM_BunnyGameFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BunnyLiveWebcam(benchmark::State& state) {
  const fs::path video = Shared("media/tfjs_pose_squats.mp4");
  const fs::path model = vision::FileUtil::StreamingAssetsFolder() / "movenet_single_pose_lightning_ptq.tflite";
  if (!fs::exists(video) || !fs::exists(model)) {
    state.SkipWithError("media/tfjs_pose_squats.mp4 or the MoveNet model not found");
    return;
  }
  for (auto _ : state) {
    Game g;
    g.world->AddSystem<camera::CameraSystem>().UseVideoFile(video);
    g.world->LoadSceneNow(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName);
    if (auto* pages = g.world->FindAnyObject<games::common::InstructionScreen>()) pages->Start();
  if (auto* pages = g.world->FindAnyObject<games::common::InstructionScreen>()) pages->Start();
    auto* driver = g.world->FindAnyObject<vision::MoveNetSinglePoseSample>();
    if (!driver) {
      state.SkipWithError("no pose driver in the bunny scene");
      return;
    }
    const auto frameBudget = std::chrono::microseconds(1000000 / state.range(0));
    // Two seconds to warm up (the model loads, the screen's sprites are drawn once), not counted.
    Clock::time_point last = Clock::now();
    for (const auto warm = last; Clock::now() - warm < std::chrono::seconds(2);) {
      const Clock::time_point t = Clock::now();
      g.Frame(std::chrono::duration<double>(t - last).count());
      last = t;
      std::this_thread::sleep_for(frameBudget);
    }
    if (state.range(1) == 1) {
      // Play: the camera picture is no longer drawn (the driver still reads every frame).
      if (auto* screen = g.world->FindAnyObject<games::common::LegCalibrationScreen>()) screen->onFinished.Trigger();
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point tick = start;
    int frames = 0, poses = 0;
    uint64_t lastSource = 0;
    std::vector<double> frameMs;
    double worstLogic = 0, worstRender = 0;
    while (Clock::now() - start < std::chrono::seconds(10)) {
      const Clock::time_point t0 = Clock::now();
      g.world->Frame(std::chrono::duration<double>(t0 - last).count());
      const Clock::time_point tl = Clock::now();
      g.presenter.Prepare(g.world->screen());
      g.render.Render(*g.world);
      last = t0;
      const Clock::time_point t1 = Clock::now();
      worstLogic = std::max(worstLogic, std::chrono::duration<double, std::milli>(tl - t0).count());
      worstRender = std::max(worstRender, std::chrono::duration<double, std::milli>(t1 - tl).count());
      frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      ++frames;
      if (driver->resultsSource != lastSource) {
        lastSource = driver->resultsSource;
        ++poses;
      }
      // Paced like a display: the next frame starts at the next tick (or at once when late).
      tick = std::max(tick + frameBudget, t1 - frameBudget);
      std::this_thread::sleep_until(tick);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["loop_fps"] = frames / seconds;
    state.counters["pose_fps"] = poses / seconds;
    state.counters["frame_ms_median"] = frameMs[frameMs.size() / 2];
    state.counters["frame_ms_p95"] = frameMs[frameMs.size() * 95 / 100];
    state.counters["frame_ms_max"] = frameMs.back();
    state.counters["logic_ms_max"] = worstLogic;
    state.counters["render_ms_max"] = worstRender;
    state.counters["over_33ms"] = static_cast<double>(frameMs.end() - std::upper_bound(frameMs.begin(), frameMs.end(), 33.3));
  }
}
// Paced at 60 (the window's loop on a 60 Hz display) and at 30 frames per second; in the
// calibration (0: the camera picture drawn) and in play (1).
BENCHMARK(BM_BunnyLiveWebcam)
    ->Args({60, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_CalibrationCameraPicture(benchmark::State& state) {
  Game g;
  g.world->LoadSceneNow(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName);
  auto* screen = g.world->FindAnyObject<games::common::LegCalibrationScreen>();
  auto* view = g.world->FindAnyObject<vision::CameraView>();
  if (!screen || !view) {
    state.SkipWithError("no calibration screen or camera view in the bunny scene");
    return;
  }
  // A camera picture: the shared photo of a standing person stretched to 1280 x 720, else a
  // pattern with detail everywhere. Shown like the pose driver's model input: the centre
  // square, mirrored.
  auto picture = std::make_shared<RenderTexture>(1280, 720);
  Image& img = picture->mutableImage();
  if (auto photo = LoadImageFile(Shared("media/tfex_standing_businessman.jpeg"))) {
    vision::BlitResize(*photo, img, vision::ResizeMaterial{}, vision::WrapMode::Clamp);
  } else {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        uint8_t* p = img.row(y) + static_cast<size_t>(x) * 4;
        p[0] = static_cast<uint8_t>(x * 7 + y);
        p[1] = static_cast<uint8_t>(y * 5 + x / 3);
        p[2] = static_cast<uint8_t>((x ^ y) * 3);
        p[3] = 255;
      }
  }
  picture->MarkUpdated();
  view->texture = picture;
  view->material.vertTransform = vision::TextureResizer::GetVertTransform(0.0f, true, false);
  view->material.uvRect = vision::TextureResizer::GetTextureST(1280.0f / 720.0f, 1.0f, vision::AspectMode::Fill);
  for (int i = 0; i < 30; ++i) g.Frame(1.0 / 60.0);  // the screen's sprites rasterised once
  const bool newPicture = state.range(0) == 1;
  for (auto _ : state) {
    if (newPicture) picture->MarkUpdated();
    g.Frame(1.0 / 60.0);
  }
  state.counters["frame_w"] = g.render.frame().width();
  state.counters["frame_h"] = g.render.frame().height();
  if (const char* out = std::getenv("PP_BENCH_SHOT")) SaveFramePng(g.render.frame(), out);
}
BENCHMARK(BM_CalibrationCameraPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
