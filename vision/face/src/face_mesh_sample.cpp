/*
 * Drives face tracking from camera frames or from a replay. A live frame enters through
 * OnTextureUpdate, and FrameStep runs the detector only when no tracked box is available, then the
 * mesh model. Its result goes to FrameArrived, which replayed results enter directly from
 * OnUpdate, so both sources share the same state update. FrameArrived decides the box for the next
 * frame, places the landmarks in the world, and then informs the recorder and listeners. Drawing
 * happens separately in OnUpdate from the stored state.
 */
#include "pp/vision/face/face_mesh_sample.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/math/color.h"
#include "pp/math/mathf.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision::face {

namespace {

// These two conversions fill the members by position, so they depend on both structs listing
// score, box and keypoints in this order.
FaceBox ToBox(const FaceDetectResult& d) { return {d.score, d.rect, d.keypoints}; }
FaceDetectResult FromBox(const FaceBox& b) { return {b.score, b.rect, b.keypoints}; }

}  // namespace

std::string FaceMeshSample::CheckModelFiles(const std::string& faceModelFile, const std::string& faceMeshModelFile) {
  for (const std::string& file : {faceModelFile, faceMeshModelFile}) {
    const auto path = FileUtil::StreamingAssetsFolder() / file;
    std::ifstream in(path, std::ios::binary);
    if (!in) return path.string() + ": missing or unreadable";
    char head[8] = {};
    // A file shorter than eight bytes leaves gcount below 8 and is reported as not being a model.
    in.read(head, sizeof head);
    // A TensorFlow Lite flatbuffer carries the file identifier "TFL3" after its root offset.
    if (in.gcount() != sizeof head || std::string(head + 4, 4) != "TFL3")
      return path.string() + ": not a TensorFlow Lite model";
  }
  return {};
}

void FaceMeshSample::OnStart() {
  // In this branch the models stay null and no texture listener is connected, so results arrive
  // only through OnUpdate.
  if (auto* replay = world().GetSystem<movement::Replay>()) {
    // A movement recording stands in for camera and models.
    replay_ = replay;
    replay_->Begin();
    if (auto* input = GetComponent<WebCamInput>()) input->SetEnabled(false);
  } else {
    try {
      faceDetect = std::make_unique<FaceDetect>(faceModelFile);
      faceMesh = std::make_unique<FaceMesh>(faceMeshModelFile);
    } catch (const std::exception& e) {
      // A model that cannot be loaded leaves the driver without results.
      loadError = e.what();
      log::Error("FaceMeshSample '", name(), "': cannot load the face models ('", faceModelFile, "', '",
                 faceMeshModelFile, "'): ", e.what());
      // The driver holds both models or neither: if the mesh fails after the detector has loaded,
      // the detector is released too.
      faceDetect.reset();
      faceMesh.reset();
    }
    if (faceDetect && faceMesh) {
      if (auto* input = GetComponent<WebCamInput>()) {
        textureConnection_ =
            input->OnTextureUpdate.Subscribe([this](const RenderTexturePtr& t) { OnTextureUpdate(t); });
      } else {
        log::Warning("FaceMeshSample '", name(), "': no WebCamInput on this object");
      }
    }
  }
  // Created for replay as well, since replayed results are drawn through the same overlay.
  draw = std::make_unique<PrimitiveDraw>(world(), mainCam.get(), object().layer());
  draw->color = Color::Blue();
  pointDraw = std::make_unique<PrimitiveDraw>(world(), mainCam.get(), object().layer());
  pointDraw->color = Color::Green();
  faceKeypoints.fill(Vec3{});
}

void FaceMeshSample::OnTextureUpdate(const RenderTexturePtr& texture) {
  if (!texture || !faceDetect || !faceMesh) return;
  CameraFrameInfo camera;
  // An id of 0 is taken as no camera frame yet. The fallback then numbers frames itself,
  // continuing from the last stored one: 1 at first, then 2.
  if (const auto* input = GetComponent<WebCamInput>(); input && input->lastFrame.id != 0) {
    camera = input->lastFrame;
  } else {
    camera.id = (frame ? frame->camera.id : 0) + 1;
    camera.time = world().time().unscaledTime();
    camera.width = texture->width();
    camera.height = texture->height();
  }
  if (CameraView* view = cameraView.get()) view->texture = texture;
  // When a model throws, FrameArrived is not reached: the tracking box, the mesh result and
  // `frame` keep their previous values, and the next camera frame tries again.
  try {
    FrameStep(*texture, camera);
  } catch (const std::exception& e) {
    log::Error("FaceMeshSample '", name(), "': ", e.what());
  }
}

void FaceMeshSample::FrameStep(const RenderTexture& texture, const CameraFrameInfo& camera) {
  FaceResult r;
  r.sourceFrameId = camera.id;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  // With useLandmarkToDetection off, the detector runs on each frame even though detectionResult
  // may hold a box.
  if (!detectionResult || !useLandmarkToDetection) {
    const auto t0 = Clock::now();
    faceDetect->Invoke(texture);
    ++detectorRuns_;
    if (CameraView* view = cameraView.get()) view->material = faceDetect->transformMat();
    const auto& faces = faceDetect->GetResults(kDetectScoreThreshold, kDetectIouThreshold);
    lastDetectorMs_ = ms(t0, Clock::now());
    // The result is passed on without a detection, so that a frame without a face still ends
    // tracking, is recorded and raises OnFrame.
    if (faces.empty()) {
      FrameArrived(camera, r);
      return;
    }
    // The list is sorted by score, so this follows the strongest face only.
    r.detection = ToBox(faces.front());
  } else {
    r.detection = ToBox(*detectionResult);
  }
  const auto t1 = Clock::now();
  faceMesh->Invoke(texture, FromBox(*r.detection));
  ++meshRuns_;
  if (CameraView* crop = croppedView.get()) crop->texture = faceMesh->cropTexture();
  const FaceMesh::Result& m = faceMesh->GetResult();
  lastMeshMs_ = ms(t1, Clock::now());
  r.meshScore = m.score;
  r.landmarks.resize(m.keypoints.size());
  // GetResult measures y from the bottom edge, while FaceResult and everything after it measure
  // from the top: 0.7 becomes 0.3.
  for (size_t i = 0; i < m.keypoints.size(); ++i) r.landmarks[i] = {m.keypoints[i].x, 1.0f - m.keypoints[i].y, m.keypoints[i].z};
  FrameArrived(camera, r);
}

// A result that has a detection but not exactly 468 landmarks changes neither the tracking box nor
// the mesh result; it is still stored, recorded and announced.
void FaceMeshSample::FrameArrived(const CameraFrameInfo& camera, const FaceResult& r) {
  if (!r.detection) {
    // No face: the next frame detects again; the last mesh result stays.
    detectionResult.reset();
  } else if (r.landmarks.size() == static_cast<size_t>(FaceMesh::KEYPOINT_COUNT)) {
    FaceMesh::Result m;
    m.score = r.meshScore;
    std::copy(r.landmarks.begin(), r.landmarks.end(), m.keypoints.begin());
    meshResult = m;
    // Written as a negated >= so that a NaN score also ends tracking. A score of 0.2 keeps the box
    // and 0.19 drops it, though the mesh result above has been replaced either way.
    if (!(m.score >= kMeshScoreThreshold))
      detectionResult.reset();
    else if (useLandmarkToDetection)
      detectionResult = FaceMesh::BoxOfLandmarks(m);
    else
      detectionResult = FromBox(*r.detection);
  }
  // Positions come before the recorder and OnFrame, so listeners already see the landmarks and
  // mesh of this frame.
  PlaceLandmarks();
  frame = FaceFrame{camera, r};
  if (auto* recorder = world().GetSystem<movement::Recorder>()) recorder->Add(*frame);
  OnFrame.Trigger(*frame);
}

std::array<Vec3, 4> FaceMeshSample::PlaneCorners() const {
  if (const CameraView* view = cameraView.get()) return view->GetWorldCorners();
  return facePlane;
}

void FaceMeshSample::PlaceLandmarks() {
  // Only x and y of two opposite corners are used, so the plane is treated as upright and
  // axis-aligned. On the default 10 x 10 plane, landmark (0.25, 0.25, -0.04) lands at (-2.5, 2.5,
  // -0.4).
  rtCorners = PlaneCorners();
  const float x0 = rtCorners[0].x, y0 = rtCorners[0].y;
  const float x2 = rtCorners[2].x, y2 = rtCorners[2].y;
  // Without a detection the previous keypoints stay in detectionKeyPoints.
  if (detectionResult) detectionKeyPoints = detectionResult->keypoints;
  if (!meshResult) return;
  for (size_t i = 0; i < faceKeypoints.size(); ++i) {
    const Vec3 p = meshResult->keypoints[i];
    faceKeypoints[i] = {mathf::Lerp(x0, x2, p.x), mathf::Lerp(y0, y2, 1.0f - p.y), (x2 - x0) * p.z};
  }
  FaceMeshBuilder::UpdateMesh(faceMeshFilter, faceKeypoints);
}

void FaceMeshSample::DrawResult() {
  if (!draw || !pointDraw || !showOverlay) return;
  const float x0 = rtCorners[0].x, y0 = rtCorners[0].y, z0 = rtCorners[0].z;
  const float x2 = rtCorners[2].x, y2 = rtCorners[2].y;
  if (detectionResult) {
    const Rect& r = detectionResult->rect;
    // The box's y is its top edge measured downwards, so the bottom edge is 1 - y - height. With y
    // 0.2 and height 0.3 that is 0.5, which is world y 0 on the default plane; adding h = 3 gives
    // the top.
    const float left = mathf::Lerp(x0, x2, r.x), bottom = mathf::Lerp(y0, y2, 1.0f - r.y - r.height);
    const float w = (x2 - x0) * r.width, h = (y2 - y0) * r.height;
    const float t = 0.05f;
    draw->Line({left, bottom, z0}, {left + w, bottom, z0}, t);
    draw->Line({left + w, bottom, z0}, {left + w, bottom + h, z0}, t);
    draw->Line({left + w, bottom + h, z0}, {left, bottom + h, z0}, t);
    draw->Line({left, bottom + h, z0}, {left, bottom, z0}, t);
    for (const Vec2 k : detectionResult->keypoints) draw->Point({mathf::Lerp(x0, x2, k.x), mathf::Lerp(y0, y2, 1.0f - k.y), z0}, 0.1f);
    draw->Apply();
  }
  if (meshResult) {
    // Landmark depth is dropped here so that the points lie flat on the picture plane.
    for (const Vec3& p : faceKeypoints) pointDraw->Point({p.x, p.y, z0}, 0.02f);
    pointDraw->Apply();
  }
}

void FaceMeshSample::OnUpdate() {
  if (replay_) {
    // Several recorded frames may be due in one update; each passes through FrameArrived in turn,
    // and the overlay is drawn once from the last state. An entry without a face result is skipped
    // and leaves tracking unchanged, unlike a face result without a detection, which resets it.
    for (const movement::Frame& f : replay_->due())
      if (f.face) FrameArrived(f.camera, *f.face);
  }
  DrawResult();
}

void FaceMeshSample::OnTearDown() {
  // Disconnecting first ends texture callbacks, which capture this object, before the models they
  // use are released.
  textureConnection_.Disconnect();
  faceDetect.reset();
  faceMesh.reset();
  draw.reset();
  pointDraw.reset();
}

}  // namespace pp::vision::face
