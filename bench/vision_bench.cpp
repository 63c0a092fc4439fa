// The MoveNet frame pipeline on one core: a 1280 x 720 camera frame -> normalised frame
// (mirrored, screen aspect) -> 192 x 192 model input (Fill) -> uint8 tensor -> model -> 30
// Kalman passes -> 13 published joints (goal: 20 ms). Then the frame loop's share with the
// worker thread: what the driver costs the frame loop per camera frame (goal: 2 ms).
//
// The model and photo come from the shared data folder ($PEBBLE_PALS_SHARED, else ../shared
// beside the source tree) or the model folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "pp/core/world.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/webcam_input.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::vision;

fs::path Shared(const std::string& rel) {
  const char* env = std::getenv("PEBBLE_PALS_SHARED");
  const fs::path dir = env && *env ? fs::path(env) : fs::path(PP_SOURCE_DIR).parent_path() / "shared";
  return dir / rel;
}

fs::path ModelPath() {
  const fs::path inModels = FileUtil::StreamingAssetsFolder() / "movenet_single_pose_lightning_ptq.tflite";
  if (fs::exists(inModels)) return inModels;
  return Shared("models/movenet_single_pose_lightning_ptq.tflite");
}

// A real photo (whole body) cropped to a 1280 x 720 camera frame.
RenderTexturePtr CameraFrame() {
  auto photo = LoadImageFile(Shared("media/coral_squat.bmp"));
  if (!photo) return nullptr;
  TextureResizer r;
  auto frame = std::make_shared<RenderTexture>();
  frame->Assign(r.Resize(*photo, ResizeOptions{1280, 720, 0, false, false, AspectMode::Fit})->image());
  return frame;
}

void PublishJoints(const std::vector<KeypointResult>& k, BodyJoints& joints) {
  for (int p = 0; p < kBodyPartCount; ++p) {
    const auto& kp = k[static_cast<size_t>(kBodyPartKeypoints[static_cast<size_t>(p)])];
    if (kp.confidence >= 0.3f) joints[static_cast<size_t>(p)] = {kp.x, kp.y};
  }
}

struct Pipeline {
  RenderTexturePtr frame = CameraFrame();
  std::unique_ptr<MoveNet> net;
  TextureResizer normaliser;
  QVRKalmanFilterCalculator kalman;
  BodyJoints joints{};
  RenderTexturePtr normalised;
  bool ok(benchmark::State& state) {
    if (!frame) {
      state.SkipWithError("photo media/coral_squat.bmp not found");
      return false;
    }
    try {
      net = std::make_unique<MoveNet>(ModelPath().string());
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return false;
    }
    return true;
  }
  void Normalise() {
    const auto n = ComputeWebcamNormalization(1280, 720, 0, false, true, 1280, 720);
    normalised = normaliser.Resize(frame->image(), n.width, n.height, false, n.transform, n.uvRect);
  }
};

void BM_MoveNetFramePipeline(benchmark::State& state) {
  Pipeline p;
  if (!p.ok(state)) return;
  for (auto _ : state) {
    p.Normalise();
    p.net->Invoke(*p.normalised);
    const auto r = p.net->GetResults();
    std::vector<KeypointResult> results(r.begin(), r.end());
    std::vector<KeypointResult> filtered;
    for (int i = 0; i < 30; ++i) filtered = p.kalman.FilteredResultForNewFrameData(results);
    PublishJoints(filtered, p.joints);
    benchmark::DoNotOptimize(p.joints);
  }
}
BENCHMARK(BM_MoveNetFramePipeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The stages alone.
void BM_Normalise1280x720(benchmark::State& state) {
  Pipeline p;
  if (!p.ok(state)) return;
  for (auto _ : state) {
    p.Normalise();
    benchmark::DoNotOptimize(p.normalised->image().data());
  }
}
BENCHMARK(BM_Normalise1280x720)->Unit(benchmark::kMillisecond);

void BM_ModelInputResizeAndFetch(benchmark::State& state) {
  Pipeline p;
  if (!p.ok(state)) return;
  p.Normalise();
  for (auto _ : state) {
    p.net->PrepareInput(*p.normalised);
    benchmark::DoNotOptimize(p.net->inputTex().data());
  }
}
BENCHMARK(BM_ModelInputResizeAndFetch)->Unit(benchmark::kMillisecond);

void BM_Inference(benchmark::State& state) {
  Pipeline p;
  if (!p.ok(state)) return;
  p.Normalise();
  p.net->PrepareInput(*p.normalised);
  std::vector<KeypointResult> out(17);
  for (auto _ : state) p.net->RunPrepared(out);
}
BENCHMARK(BM_Inference)->Unit(benchmark::kMillisecond);

void BM_ThirtyKalmanPasses(benchmark::State& state) {
  QVRKalmanFilterCalculator kalman;
  std::vector<KeypointResult> in(17, KeypointResult{0.4f, 0.6f, 0.8f}), out;
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) out = kalman.FilteredResultForNewFrameData(in);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ThirtyKalmanPasses)->Unit(benchmark::kMicrosecond);

// Frame-loop time of the driver with the worker: the camera-frame listener (collect, input
// resize and pixel copy when the worker is free, 30 Kalman passes) and the update (overlay,
// joints), for camera frames arriving at 60 Hz. Only those two calls are timed; inference runs
// meanwhile on the worker (give the benchmark two cores, or the worker competes with the loop).
void BM_DriverFrameLoopWithWorker(benchmark::State& state) {
  Pipeline p;
  if (!p.ok(state)) return;
  p.Normalise();
  World world;
  Object& o = world.CreateObject("pose");
  o.AddComponent<WebCamInput>();
  auto& view = world.CreateObject("view").AddComponent<CameraView>();
  auto& driver = o.AddComponent<MoveNetSinglePoseSample>();
  driver.cameraView.Reset(&view);
  driver.fileName = ModelPath().string();
  driver.multiThreaded = true;
  world.Frame(1.0 / 60.0);
  if (!driver.moveNet) return state.SkipWithError("driver has no model");
  driver.OnTextureUpdate(p.normalised);
  driver.WaitForTask();
  double worst = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    const auto t0 = std::chrono::steady_clock::now();
    driver.OnTextureUpdate(p.normalised);
    driver.OnUpdate();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, s);
    state.SetIterationTime(s);
  }
  driver.WaitForTask();
  state.counters["inferences"] = static_cast<double>(driver.inferenceCount());
  state.counters["worst_ms"] = worst * 1000.0;
  MoveNetSinglePoseSample::bodyJoints.reset();
}
BENCHMARK(BM_DriverFrameLoopWithWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(240);

}  // namespace

BENCHMARK_MAIN();
