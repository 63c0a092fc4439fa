// The face path per camera frame on one core (the interpreter's one CPU thread), by stage:
// a 1280 x 720 camera frame with a real face -> detector (Fill to 128 x 128, -1..1 tensor,
// model, decoding and suppression) -> face mesh (crop through the rotated matrix, 0..1 tensor,
// model, decoding) -> landmark-to-detection -> head pose.
// Goals: mesh only (tracking) <= 6 ms, with detection (detecting) <= 10 ms.
// Per stage: detector input (resize, tensor), detector model, decoding and suppression; mesh
// crop (rotated resize, tensor), mesh model, decoding; the per-frame work after the mesh (next
// box, head pose, mesh vertices).
//
// Models from the model folder (scripts/setup), the photo from the shared data folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "pp/vision/face/face_detect.h"
#include "pp/vision/face/face_mesh.h"
#include "pp/vision/face/face_mesh_builder.h"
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

// The stages one by one (each on the input the previous stage left).
void BM_FaceDetectorInput(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) f.detect->FillInput(f.frame);
}
BENCHMARK(BM_FaceDetectorInput)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceDetectorModel(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  f.detect->FillInput(f.frame);
  for (auto _ : state) f.detect->Run();
}
BENCHMARK(BM_FaceDetectorModel)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceDetectorDecode(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(f.detect->GetResults(0.7f, 0.3f).size());
}
BENCHMARK(BM_FaceDetectorDecode)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceMeshCrop(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  for (auto _ : state) f.mesh->FillInput(f.frame, f.box);
}
BENCHMARK(BM_FaceMeshCrop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceMeshModel(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  f.mesh->FillInput(f.frame, f.box);
  for (auto _ : state) f.mesh->Run();
}
BENCHMARK(BM_FaceMeshModel)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceMeshDecode(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  f.mesh->Invoke(f.frame, f.box);
  for (auto _ : state) benchmark::DoNotOptimize(f.mesh->GetResult().score);
}
BENCHMARK(BM_FaceMeshDecode)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The work after the mesh model: the next frame's box, the head pose, the mesh vertices.
struct AfterMesh {
  FaceMeshGeometry geometry = FaceMeshBuilder::CreateMesh();
  std::vector<Vec3> landmarks = std::vector<Vec3>(FaceMesh::KEYPOINT_COUNT);
  FaceDetectResult operator()(FaceMesh::Result& r) {
    FaceDetectResult next = FaceMesh::LandmarkToDetection(r);
    for (size_t i = 0; i < landmarks.size(); ++i) landmarks[i] = r.keypoints[i];
    benchmark::DoNotOptimize(EstimateHeadPose(landmarks));
    FaceMeshBuilder::UpdateMesh(geometry, landmarks);
    benchmark::DoNotOptimize(geometry.vertices.data());
    return next;
  }
};

void BM_FaceAfterMesh(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  f.mesh->Invoke(f.frame, f.box);
  const FaceMesh::Result decoded = f.mesh->GetResult();
  AfterMesh after;
  for (auto _ : state) {
    FaceMesh::Result r = decoded;
    benchmark::DoNotOptimize(after(r));
  }
}
BENCHMARK(BM_FaceAfterMesh)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FaceTrackingFrame(benchmark::State& state) {
  // Tracking: the mesh on the box of the previous landmarks, then the work after it.
  Face f;
  if (!f.ok(state)) return;
  FaceDetectResult box = f.box;
  AfterMesh after;
  for (auto _ : state) {
    f.mesh->Invoke(f.frame, box);
    box = after(f.mesh->GetResult());
  }
}
BENCHMARK(BM_FaceTrackingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FaceDetectingFrame(benchmark::State& state) {
  Face f;
  if (!f.ok(state)) return;
  AfterMesh after;
  for (auto _ : state) {
    f.detect->Invoke(f.frame);
    const FaceDetectResult box = f.detect->GetResults(0.7f, 0.3f).front();
    f.mesh->Invoke(f.frame, box);
    benchmark::DoNotOptimize(after(f.mesh->GetResult()));
  }
}
BENCHMARK(BM_FaceDetectingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
