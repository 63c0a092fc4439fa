// The face path per camera frame on one core (the interpreter's one CPU thread), by stage:
// a 1280 x 720 camera frame with a real face -> detector (Fill to 128 x 128, -1..1 tensor,
// model, decoding and suppression) -> face mesh (crop through the rotated matrix, 0..1 tensor,
// model, decoding) -> landmark-to-detection -> head pose.
// Goals: mesh only (tracking) <= 6 ms, with detection (detecting) <= 10 ms.
//
// Models from the model folder (scripts/setup), the photo from the shared data folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "pp/vision/face/face_detect.h"
#include "pp/vision/face/face_mesh.h"
#include "pp/vision/face/head_pose.h"
#include "pp/vision/texture_resizer.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::vision;
using namespace pp::vision::face;

fs::path Shared(const std::string& rel) {
  const char* env = std::getenv("PEBBLE_PALS_SHARED");
  const fs::path dir = env && *env ? fs::path(env) : fs::path(PP_SOURCE_DIR).parent_path() / "shared";
  return dir / rel;
}

struct Face {
  RenderTexture frame;
  std::unique_ptr<FaceDetect> detect;
  std::unique_ptr<FaceMesh> mesh;
  FaceDetectResult box;
  bool ok(benchmark::State& state) {
    auto photo = LoadImageFile(Shared("media/skimage_astronaut.png"));
    if (!photo) {
      state.SkipWithError("photo media/skimage_astronaut.png not found");
      return false;
    }
    TextureResizer r;
    frame.Assign(r.Resize(*photo, ResizeOptions{1280, 720, 0, false, false, AspectMode::Fit})->image());
    try {
      detect = std::make_unique<FaceDetect>("face_detection_short_range.tflite");
      mesh = std::make_unique<FaceMesh>("face_landmark.tflite");
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return false;
    }
    detect->Invoke(frame);
    const auto& faces = detect->GetResults(0.7f, 0.3f);
    if (faces.empty()) {
      state.SkipWithError("no face found");
      return false;
    }
    box = faces.front();
    return true;
  }
};

void BM_FaceDetectorStage(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) {
    f.detect->Invoke(f.frame);
    benchmark::DoNotOptimize(f.detect->GetResults(0.7f, 0.3f).size());
  }
}
BENCHMARK(BM_FaceDetectorStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FaceMeshStage(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) {
    f.mesh->Invoke(f.frame, f.box);
    benchmark::DoNotOptimize(f.mesh->GetResult().score);
  }
}
BENCHMARK(BM_FaceMeshStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FaceTrackingFrame(benchmark::State& state) {
  // Tracking: the mesh on the box of the previous landmarks, the next box, the head pose.
  Face f;
  if (!f.ok(state)) return;
  FaceDetectResult box = f.box;
  std::vector<Vec3> landmarks(FaceMesh::KEYPOINT_COUNT);
  for (auto _ : state) {
    f.mesh->Invoke(f.frame, box);
    FaceMesh::Result& r = f.mesh->GetResult();
    box = FaceMesh::LandmarkToDetection(r);
    for (size_t i = 0; i < landmarks.size(); ++i) landmarks[i] = r.keypoints[i];
    benchmark::DoNotOptimize(EstimateHeadPose(landmarks));
  }
}
BENCHMARK(BM_FaceTrackingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FaceDetectingFrame(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) {
    f.detect->Invoke(f.frame);
    const FaceDetectResult box = f.detect->GetResults(0.7f, 0.3f).front();
    f.mesh->Invoke(f.frame, box);
    benchmark::DoNotOptimize(f.mesh->GetResult().score);
  }
}
BENCHMARK(BM_FaceDetectingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
