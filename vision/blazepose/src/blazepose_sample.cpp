/*
 * Turns camera frames into filtered body joints. OnTextureUpdate runs Process directly or in a
 * std::async task whose result CollectTask picks up later; both ways end in FrameArrived, as do
 * replayed frames, which skip Process. FrameArrived filters the result and stores it in `frame`,
 * and OnUpdate maps that into the static joints through Publish. While a task runs it alone may
 * touch the pose and the models, so a second one is not started and teardown waits for it.
 */
#include "pp/vision/blazepose/blazepose_sample.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/math/mathf.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision::blazepose {
namespace {

constexpr float kRedetectBelow = 0.5f;
constexpr float kLandmarkAccept = 0.3f;
constexpr float kSmoothAbove = 0.2f;
// Between 0.5 and 0.7 the two limits disagree on purpose of use: at 0.6 tracking counts as lost,
// yet the crop still follows the landmarks without a detector run.
constexpr float kTrackedAbove = 0.7f;

std::mutex gModelsMutex;
// Drivers hold their own shared_ptr, so Release or a rebuild with other settings does not pull the
// models from under them.
std::shared_ptr<BlazePoseModelLoader::Models> gModels;

// worldJoints index -> landmark model index: the model names sides as it sees the picture
// (its left wrist, 15, is on the right of a mirrored front-camera picture); the published
// order puts joint 15 on the screen's left, so every left/right pair trades places.
constexpr std::array<uint8_t, kBlazePoseLandmarks> kModelIndexOfJoint = {
    0, 4, 5, 6, 1, 2, 3, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15, 18, 17, 20, 19, 22, 21, 24, 23, 26, 25, 28, 27, 30, 29, 32, 31};

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

std::shared_ptr<BlazePoseModelLoader::Models> BlazePoseModelLoader::Get(const std::string& landmarkFile) {
  // Resolved before the comparison, so an empty name and the default's full file name find the
  // same entry.
  const std::string lm = landmarkFile.empty() ? PoseLandmarkFile(defaultModel) : landmarkFile;
  std::lock_guard lock(gModelsMutex);
  if (gModels && gModels->landmarkFile == lm && gModels->detectorFile == detectorFile && gModels->threads == threads &&
      gModels->detectorThreads == detectorThreads)
    return gModels;
  auto m = std::make_shared<Models>();
  // With unequal counts or a single thread the pool stays null and is passed on as such.
  if (detectorThreads == threads && threads > 1) m->pool = std::make_shared<tflite::ThreadPool>(threads);
  m->detector = std::make_unique<PoseDetect>(detectorFile, detectorThreads, m->pool);
  m->landmark = std::make_unique<PoseLandmark>(lm, threads, m->pool);
  m->detectorFile = detectorFile;
  m->landmarkFile = lm;
  m->threads = threads;
  m->detectorThreads = detectorThreads;
  // Stored only after both models were built: a constructor that throws leaves the earlier entry
  // in place.
  gModels = m;
  return m;
}

void BlazePoseModelLoader::Release() {
  std::lock_guard lock(gModelsMutex);
  gModels.reset();
}

float PoseScoreOf(const BlazePoseOutput& o) {
  if (o.hasLandmarks) return o.landmarkScore;
  return o.region ? o.region->score : -1.0f;
}

// Dropping worldJoints also makes the next Publish forget which joints were placed. Event
// subscriptions and kamanFilterPasses are left alone.
void BlazePoseSample::ResetPublished() {
  worldJoints.reset();
  trackingResultScore = 0.0f;
  landmarkScore = 0.0f;
  score = -1.0f;
  trackingLost = true;
}

void BlazePoseSample::OnStart() {
  ResetPublished();
  if (auto* replay = world().GetSystem<movement::Replay>()) {
    // A movement recording stands in for camera and models.
    replay_ = replay;
    replay_->Begin();
    // No subscription is made and `models` stays null here, so OnTextureUpdate would return at
    // once even if called.
    if (auto* input = GetComponent<WebCamInput>()) input->SetEnabled(false);
    return;
  }
  try {
    models = BlazePoseModelLoader::Get(landmarkFile);
  } catch (const std::exception& e) {
    // A model that cannot be loaded leaves the driver without results.
    log::Error("BlazePoseSample '", name(), "': cannot load the pose models: ", e.what());
    return;
  }
  if (auto* input = GetComponent<WebCamInput>())
    textureConnection_ = input->OnTextureUpdate.Subscribe([this](const RenderTexturePtr& t) { OnTextureUpdate(t); });
  else
    log::Warning("BlazePoseSample '", name(), "': no WebCamInput on this object");
}

Vec4 BlazePoseSample::SquareUV(const Image& image) const {
  // Scale 1, offset 0 for an empty picture, which avoids dividing by a zero height.
  if (image.width() <= 0 || image.height() <= 0) return {1, 1, 0, 0};
  return TextureResizer::GetTextureST(static_cast<float>(image.width()) / static_cast<float>(image.height()), 1.0f,
                                      aspectMode);
}

BlazePoseOutput BlazePoseSample::Process(const Image& image) {
  BlazePoseOutput out;
  if (!models) return out;
  PoseDetect& detector = *models->detector;
  detectorMs_ = 0.0;
  if (!pose_ || pose_->score < kRedetectBelow) {
    const auto t0 = std::chrono::steady_clock::now();
    // Set before each detection because the cached models may serve several drivers with different
    // aspect modes. Rotation and mirror flags are kept and read again below for the crop.
    ResizeOptions ro = detector.ResizeOptionsValue();
    ro.aspectMode = aspectMode;
    detector.SetResizeOptions(ro);
    detector.sourceWrap = aspectMode == AspectMode::Fit ? WrapMode::Border : WrapMode::Clamp;
    detector.Invoke(image);
    const PoseDetect::Result r = detector.GetResults(PoseDetect::kInlineScoreThreshold, 0.3f);
    ++detectorRuns_;
    detectorMs_ = MsSince(t0);
    if (r.IsNegative()) {
      pose_.reset();
      landmarkMs_ = 0.0;
      return out;
    }
    PoseRegion region;
    region.score = r.score;
    // The detector's rect starts at its top-left corner, the region's box at its centre: x 0.2
    // with width 0.4 gives centre 0.4.
    region.box = {r.rect.center().x, r.rect.center().y, r.rect.width, r.rect.height};
    for (size_t k = 0; k < region.keypoints.size() && k < r.keypoints.size(); ++k) region.keypoints[k] = r.keypoints[k];
    pose_ = region;
  }
  // Copied before pose_ changes below, so the output records the region this crop came from, not
  // the next frame's.
  out.region = pose_;
  const auto t0 = std::chrono::steady_clock::now();
  const ResizeOptions& ro = detector.ResizeOptionsValue();
  const PoseCrop crop = MakePoseCrop(*pose_, ro.rotationDegree, ro.mirrorHorizontal, ro.mirrorVertical);
  models->landmark->Invoke(image, crop, SquareUV(image), out);
  landmarkMs_ = MsSince(t0);
  // A score of 0.2 keeps the old region and only lowers its score; 0.4 builds a new region from
  // the landmarks. Both are below 0.5, so either way the detector runs on the next frame.
  if (out.landmarkScore < kLandmarkAccept)
    pose_->score = out.landmarkScore;
  else
    pose_ = RegionFromLandmarks(out.landmarks, out.landmarkScore);
  return out;
}

void BlazePoseSample::OnTextureUpdate(const RenderTexturePtr& texture) {
  if (!texture || !models) return;
  // Collecting first frees task_, so this very frame can start the next inference.
  CollectTask();
  CameraFrameInfo camera;
  if (const auto* input = GetComponent<WebCamInput>(); input && input->lastFrame.id != 0) {
    camera = input->lastFrame;
  } else {
    // Without camera info, ids count on from the last result, starting at 1.
    camera.id = (frame ? frame->camera.id : 0) + 1;
    camera.time = world().time().unscaledTime();
    camera.width = texture->width();
    camera.height = texture->height();
  }
  // Done before the busy check, so the view also shows the frames the worker skips. It uses the
  // same square as the detector, which keeps joints and picture aligned.
  if (CameraView* view = cameraView.get()) {
    view->texture = texture;
    view->material = {TextureResizer::GetVertTransform(0, false, false), SquareUV(texture->image())};
    view->wrap = aspectMode == AspectMode::Fit ? WrapMode::Border : WrapMode::Clamp;
  }
  try {
    if (multiThreaded) {
      if (task_.valid()) return;  // the worker is busy: this frame is not seen
      taskFrame_ = camera;
      // The worker gets its own copy, as the frame loop goes on using the texture; the lambda's
      // shared_ptr keeps that copy alive.
      auto image = std::make_shared<Image>(texture->image());
      task_ = std::async(std::launch::async, [this, image] { return Process(*image); });
      return;
    }
    const BlazePoseOutput out = Process(texture->image());
    ++inferences_;
    FrameArrived(camera, out, camera.id);
  } catch (const std::exception& e) {
    log::Error("BlazePoseSample '", name(), "': ", e.what());
  }
}

void BlazePoseSample::CollectTask() {
  using namespace std::chrono_literals;
  if (!task_.valid() || task_.wait_for(0s) != std::future_status::ready) return;
  try {
    // get() rethrows what the worker threw and empties task_, so listeners called by FrameArrived
    // may already use pose() or ResetPose().
    const BlazePoseOutput out = task_.get();
    ++inferences_;
    // taskFrame_ still describes the picture the worker read, since it is written only when no
    // task exists.
    FrameArrived(taskFrame_, out, taskFrame_.id);
  } catch (const std::exception& e) {
    task_ = {};
    log::Error("BlazePoseSample '", name(), "': inference failed: ", e.what());
  }
}

// After the wait, CollectTask finds the task ready, so its result has been delivered on return.
void BlazePoseSample::WaitForTask() {
  if (task_.valid()) task_.wait();
  CollectTask();
}

void BlazePoseSample::FrameArrived(const CameraFrameInfo& camera, const BlazePoseOutput& output, uint64_t source) {
  BlazePoseFrame f;
  f.camera = camera;
  f.sourceFrameId = source;
  f.output = output;
  f.poseScore = PoseScoreOf(output);
  const bool accepted = output.hasLandmarks && output.landmarkScore >= kLandmarkAccept;
  if (accepted) {
    std::array<PoseLandmarkValue, kBlazePoseLandmarks> v = output.landmarks;
    if (filterLandmarks) {
      float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
      for (const auto& l : v) {
        x0 = std::min(x0, l.x), x1 = std::max(x1, l.x);
        y0 = std::min(y0, l.y), y1 = std::max(y1, l.y);
      }
      // Mean extent of the body: x from 0.3 to 0.7 and y from 0.1 to 0.9 give 0.6, so a value
      // scale of about 1.67. Landmarks all on one point give 0 and fall back to 1.
      const float size = ((x1 - x0) + (y1 - y0)) * 0.5f;
      const float valueScale = size > 0 ? 1.0f / size : 1.0f;
      for (size_t i = 0; i < v.size(); ++i) {
        const Vec3 p = velocity_[i].Apply(camera.time, valueScale, {v[i].x, v[i].y, v[i].z});
        v[i].x = p.x, v[i].y = p.y, v[i].z = p.z;
      }
    }
    if (output.landmarkScore > kSmoothAbove) {
      // Visibility goes along as w, so the value Publish compares with its threshold is smoothed
      // too.
      std::vector<Vec4> data(v.size());
      for (size_t i = 0; i < v.size(); ++i) data[i] = {v[i].x, v[i].y, v[i].z, v[i].visibility};
      std::vector<Vec4> smoothed;
      // A negative setting still gives one pass; without it `smoothed` would be empty when indexed
      // below.
      const int passes = std::max(0, kamanFilterPasses) + 1;
      for (int p = 0; p < passes; ++p) smoothed = kalman_.ResultForData(data);
      for (size_t i = 0; i < v.size(); ++i) v[i].x = smoothed[i].x, v[i].y = smoothed[i].y, v[i].z = smoothed[i].z,
                                             v[i].visibility = smoothed[i].w;
    }
    lastFiltered_ = v;
    haveFiltered_ = true;
  } else if (!output.region) {
    for (auto& filter : velocity_) filter.Reset();  // a new person starts a new track
  }
  // A rejected frame repeats the last accepted landmarks; before the first accepted one the raw
  // values stand in.
  f.filtered = haveFiltered_ ? lastFiltered_ : output.landmarks;
  frame = f;
  published_ = accepted;
  if (auto* recorder = world().GetSystem<movement::Recorder>()) recorder->Add(*frame);
  OnFrame.Trigger(*frame);
  // Both comparisons are strict, so exactly 0.7 changes nothing. The flag is set before the event,
  // so listeners read the new state.
  if (!trackingLost && f.poseScore < kTrackedAbove) {
    trackingLost = true;
    onTrackingLost.Trigger();
  } else if (trackingLost && f.poseScore > kTrackedAbove) {
    trackingLost = false;
    onTrackingDetected.Trigger();
  }
}

void BlazePoseSample::TakeReplayedFrames() {
  // If several frames are due, each passes the filters in order, but OnUpdate publishes only the
  // last.
  for (const movement::Frame& f : replay_->due()) {
    if (!f.blazepose) continue;
    ++inferences_;
    FrameArrived(f.camera, f.blazepose->output, f.blazepose->sourceFrameId);
  }
}

std::array<Vec3, 4> BlazePoseSample::PlaneCorners() const {
  if (const CameraView* view = cameraView.get()) return view->GetWorldCorners();
  return jointPlane;
}

void BlazePoseSample::Publish(const BlazePoseFrame& f) {
  landmarkScore = f.output.hasLandmarks ? f.output.landmarkScore : 0.0f;
  score = f.poseScore;
  // The two scores above are refreshed even for a rejected frame; the joints and
  // trackingResultScore keep their values.
  if (!published_) return;
  const auto c = PlaneCorners();
  // Only x and y of the bottom-left and top-right corners count, so the plane is taken as
  // axis-aligned. In the unit square a landmark at y 0.2 lands at 0.8; landmarks outside the
  // picture land outside the plane.
  const float x0 = c[0].x, y0 = c[0].y, x2 = c[2].x, y2 = c[2].y;
  if (!worldJoints) {
    worldJoints = std::make_shared<WorldJoints>();
    placed_.fill(false);
  }
  float visibility = 0.0f;
  for (size_t i = 0; i < f.filtered.size(); ++i) {
    const PoseLandmarkValue& l = f.filtered[kModelIndexOfJoint[i]];
    // Added before the skip below, so hidden landmarks lower the mean as well.
    visibility += l.visibility;
    // A joint without a place yet takes even a poorly visible landmark, so no joint is left at its
    // initial value.
    if (l.visibility < visibilityThreshold && placed_[i]) continue;
    (*worldJoints)[i] = {mathf::LerpUnclamped(x0, x2, l.x), mathf::LerpUnclamped(y0, y2, 1.0f - l.y), l.z * (x2 - x0)};
    placed_[i] = true;
  }
  trackingResultScore = visibility / static_cast<float>(f.filtered.size());
}

// Results are taken in before publishing, so a finished one shows in the same update. Without a
// new one the last frame is mapped again, which follows a moved camera view.
void BlazePoseSample::OnUpdate() {
  if (replay_) TakeReplayedFrames();
  CollectTask();
  if (frame) Publish(*frame);
}

// Disconnecting first stops new tasks; the wait is needed because the worker uses this object. The
// last result is dropped.
void BlazePoseSample::OnTearDown() {
  textureConnection_.Disconnect();
  if (task_.valid()) task_.wait();
  task_ = {};
}

}  // namespace pp::vision::blazepose
