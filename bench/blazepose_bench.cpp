// The BlazePose pipeline per camera frame, as the driver runs it (release build; 2 inference
// threads, the driver's setting):
//   - Tracking: landmark stage only (the crop from the previous frame's landmarks, resize to
//     256 x 256, tensor, landmark model, decoding), goal 30 ms with the full model.
//   - Detecting: person detector (letterbox to 224 x 224, tensor, model, decoding at 0.7) and
//     then the landmark stage, goal 45 ms; the detector on the landmark model's two workers
//     (the driver's setting) or on the calling thread alone.
//   - Per stage: the detector alone and split (letterbox + tensor, model, decoding), the
//     landmark stage alone and split (crop + tensor, model, decoding), the filters and
//     publication.
//   - The squat video (65 frames, decoded once): every frame through the driver inline, as
//     frames per second.
// Models from the model folder; the photo and video from the shared data folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/video/video_decoder.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/file_util.h"
#include "pp/vision/texture_resizer.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::vision;
using namespace pp::vision::blazepose;

fs::path Shared(const std::string& rel) {
  const char* env = std::getenv("PEBBLE_PALS_SHARED");
  const fs::path dir = env && *env ? fs::path(env) : fs::path(PP_SOURCE_DIR).parent_path() / "shared";
  return dir / rel;
}

// The standing photo letterboxed into a 1280 x 720 camera frame.
const Image* CameraFrame() {
  static std::optional<Image> frame;
  if (!frame) {
    auto photo = LoadImageFile(Shared("media/tfex_standing_businessman.jpeg"));
    if (!photo) return nullptr;
    TextureResizer r;
    frame = r.Resize(*photo, ResizeOptions{1280, 720, 0, false, false, AspectMode::Fit}, WrapMode::Border)->image();
  }
  return &*frame;
}

const std::vector<Image>& SquatFrames() {
  static std::vector<Image> frames;
  if (frames.empty()) {
    auto dec = video::VideoDecoder::Open(Shared("media/tfjs_pose_squats.mp4"));
    Image f;
    while (dec && dec->ReadFrame(f)) frames.push_back(f);
  }
  return frames;
}

struct Driver {
  World world;
  BlazePoseSample* d = nullptr;
  bool Make(benchmark::State& state, PoseModelKind kind) {
    d = &world.CreateObject("pose").AddComponent<BlazePoseSample>();
    d->multiThreaded = false;
    try {
      d->models = BlazePoseModelLoader::Get(PoseLandmarkFile(kind));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return false;
    }
    return true;
  }
};

PoseModelKind Kind(const benchmark::State& state) { return static_cast<PoseModelKind>(state.range(0)); }

void Label(benchmark::State& state) { state.SetLabel(PoseModelName(Kind(state))); }

void BM_Tracking(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, Kind(state))) return;
  drv.d->Process(*frame);  // detect once
  for (auto _ : state) benchmark::DoNotOptimize(drv.d->Process(*frame));
  if (drv.d->detectorRuns() != 1) state.SkipWithError("the tracking lost the person");
  Label(state);
}
BENCHMARK(BM_Tracking)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Second argument: the detector's threads (2 = the landmark model's pool, the driver's
// setting; 1 = on the calling thread).
void BM_Detecting(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  const int kept = BlazePoseModelLoader::detectorThreads;
  BlazePoseModelLoader::detectorThreads = static_cast<int>(state.range(1));
  const bool made = drv.Make(state, Kind(state));
  BlazePoseModelLoader::detectorThreads = kept;
  if (!made) return;
  for (auto _ : state) {
    drv.d->ResetPose();
    benchmark::DoNotOptimize(drv.d->Process(*frame));
  }
  Label(state);
}
BENCHMARK(BM_Detecting)->Args({1, 2})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Stages of one frame: detector alone; landmark stage alone (from a fixed region).
void BM_DetectorStage(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, PoseModelKind::Full)) return;
  PoseDetect& det = *drv.d->models->detector;
  det.SetResizeOptions({det.inputWidth(), det.inputHeight(), 0, false, false, AspectMode::Fit});
  det.sourceWrap = WrapMode::Border;
  RenderTexture rt;
  rt.Assign(*frame);
  for (auto _ : state) {
    det.Invoke(rt);
    benchmark::DoNotOptimize(det.GetResults(PoseDetect::kInlineScoreThreshold, 0.3f));
  }
}
BENCHMARK(BM_DetectorStage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandmarkStage(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, Kind(state))) return;
  drv.d->Process(*frame);
  const PoseRegion region = *drv.d->pose();
  const PoseCrop crop = MakePoseCrop(region);
  const Vec4 uv = drv.d->SquareUV(*frame);
  BlazePoseOutput out;
  for (auto _ : state) {
    drv.d->models->landmark->Invoke(*frame, crop, uv, out);
    benchmark::DoNotOptimize(out);
  }
  Label(state);
}
BENCHMARK(BM_LandmarkStage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two stages split: input (resize and tensor), model, decoding.
void BM_DetectorSplit(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, PoseModelKind::Full)) return;
  PoseDetect& det = *drv.d->models->detector;
  det.SetResizeOptions({det.inputWidth(), det.inputHeight(), 0, false, false, AspectMode::Fit});
  det.sourceWrap = WrapMode::Border;
  det.FillInput(*frame);
  det.Run();
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (part == 0) det.FillInput(*frame);
    if (part == 1) det.Run();
    if (part == 2) benchmark::DoNotOptimize(det.GetResults(PoseDetect::kInlineScoreThreshold, 0.3f));
  }
  state.SetLabel(part == 0 ? "letterbox+tensor" : part == 1 ? "model, threads " + std::to_string(det.model().threads()) : "decode");
}
BENCHMARK(BM_DetectorSplit)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LandmarkSplit(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, PoseModelKind::Full)) return;
  drv.d->Process(*frame);
  const PoseCrop crop = MakePoseCrop(*drv.d->pose());
  const Vec4 uv = drv.d->SquareUV(*frame);
  PoseLandmark& lm = *drv.d->models->landmark;
  BlazePoseOutput out;
  lm.FillInput(*frame, crop, uv);
  lm.Run();
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (part == 0) lm.FillInput(*frame, crop, uv);
    if (part == 1) lm.Run();
    if (part == 2) lm.Decode(crop, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(part == 0 ? "crop+tensor" : part == 1 ? "model full, threads " + std::to_string(lm.model().threads()) : "decode");
}
BENCHMARK(BM_LandmarkSplit)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Filters (relative velocity, 8 Kalman passes) and publication of one frame.
void BM_FiltersAndPublish(benchmark::State& state) {
  const Image* frame = CameraFrame();
  Driver drv;
  if (!frame) return state.SkipWithError("photo not found");
  if (!drv.Make(state, PoseModelKind::Full)) return;
  const BlazePoseOutput out = drv.d->Process(*frame);
  CameraFrameInfo cam{1, 0.0, 1280, 720, 0, true, false};
  for (auto _ : state) {
    ++cam.id;
    cam.time += 1.0 / 30;
    drv.d->FrameArrived(cam, out, cam.id);
    drv.d->Publish(*drv.d->frame);
  }
}
BENCHMARK(BM_FiltersAndPublish)->Unit(benchmark::kMicrosecond);

// The squat video through the driver inline: the counter is frames per second.
void BM_SquatVideo(benchmark::State& state) {
  const auto& frames = SquatFrames();
  if (frames.empty()) return state.SkipWithError("video not found");
  Driver drv;
  if (!drv.Make(state, Kind(state))) return;
  int64_t n = 0;
  for (auto _ : state) {
    CameraFrameInfo cam{0, 0.0, frames[0].width(), frames[0].height(), 0, false, false};
    for (const Image& f : frames) {
      ++cam.id;
      cam.time += 1.0 / 30;
      drv.d->FrameArrived(cam, drv.d->Process(f), cam.id);
    }
    n += static_cast<int64_t>(frames.size());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["detector_runs"] = static_cast<double>(drv.d->detectorRuns());
  Label(state);
}
BENCHMARK(BM_SquatVideo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
