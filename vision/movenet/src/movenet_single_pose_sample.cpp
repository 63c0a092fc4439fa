/*
 * Drives pose detection from camera frames or a replayed recording to published joints and drawn
 * lines. Each camera texture reaches OnTextureUpdate, which collects a finished inference, aims
 * the crop, and starts the next inference on the worker or runs it in place. FrameArrived then
 * filters the latest results and stores them as frame, and OnUpdate publishes and draws them.
 * Replay enters at FrameArrived, so it shares everything after inference. The worker and the frame
 * loop take turns through taskState_: Idle to Running when a task is posted, Done when it ends,
 * Idle again once CollectTask has taken it.
 */
#include "pp/vision/movenet_single_pose_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/math/mathf.h"
#include "pp/render/camera.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/movenet.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision {

MoveNetSinglePoseSample::MoveNetSinglePoseSample()
    : modelFactory([](const std::string& file) { return std::unique_ptr<MoveNetModel>(new MoveNet(file)); }) {}
// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so it is joined first.
MoveNetSinglePoseSample::~MoveNetSinglePoseSample() { StopWorker(); }

std::string MoveNetSinglePoseSample::FormatThreshold(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  return buf;
}

void MoveNetSinglePoseSample::OnStart() {
  kalmanFilter = std::make_unique<QVRKalmanFilterCalculator>();
  bodyJoints = std::make_shared<BodyJoints>();
  currentView = cameraView;
  currentThickness = normalThickness;
  if (auto* replay = world().GetSystem<movement::Replay>()) {
    // A movement recording stands in for camera and model: no camera is opened, no model loaded.
    replay_ = replay;
    replay_->Begin();
    if (auto* input = GetComponent<WebCamInput>()) input->SetEnabled(false);
    SetDrawToMainCamera();
    return;
  }
  if (!modelFactory) return;
  try {
    moveNet = modelFactory(fileName);
  } catch (const std::exception& e) {
    // A model that cannot be loaded leaves the driver without results.
    log::Error("MoveNetSinglePoseSample '", name(), "': cannot load model '", fileName, "': ", e.what());
    return;
  }
  if (!moveNet) return;
  if (auto* input = GetComponent<WebCamInput>()) {
    textureConnection_ = input->OnTextureUpdate.Subscribe([this](const RenderTexturePtr& t) { OnTextureUpdate(t); });
  } else {
    log::Warning("MoveNetSinglePoseSample '", name(), "': no WebCamInput on this object");
  }
  SetDrawToMainCamera();
}

void MoveNetSinglePoseSample::OnTextureUpdate(const RenderTexturePtr& texture) {
  if (!texture || !moveNet) return;
  // Collecting first lets this frame use the newest results and frees the worker for the new
  // picture.
  CollectTask();
  // The camera frame this texture is: from the WebCamInput beside the driver, else numbered here.
  CameraFrameInfo camera;
  if (const auto* input = GetComponent<WebCamInput>(); input && input->lastFrame.id != 0) {
    camera = input->lastFrame;
  } else {
    camera.id = (frame ? frame->camera.id : 0) + 1;
    camera.time = world().time().unscaledTime();
    camera.width = texture->width();
    camera.height = texture->height();
  }
  if (CameraView* view = cameraView.get()) view->texture = texture;
  if (cropToPerson && taskState_.load() == TaskState::Idle) {
    // Aimed from the smoothed keypoints: the raw ones jump from inference to inference, and a
    // crop that jumps with them changes the model's input and so its answer.
    // It stays where it is while the person stays inside it (a tenth of its side, a tenth of
    // its size), so a child holding still gets the same input and the same answer.
    const std::optional<InputCrop> next = filteredResult ? PersonCrop(*filteredResult) : std::nullopt;
    // With a crop of size 0.6 the limit is 0.06: a centre that moved by 0.05 keeps the crop, one
    // that moved by 0.07 replaces it. When no person is found, next is empty and the model goes
    // back to the whole picture.
    const bool keep = next && crop && std::fabs(next->size - crop->size) < 0.1f * crop->size &&
                      std::fabs(next->x + next->size * 0.5f - crop->x - crop->size * 0.5f) < 0.1f * crop->size &&
                      std::fabs(next->y + next->size * 0.5f - crop->y - crop->size * 0.5f) < 0.1f * crop->size;
    if (!keep) crop = next;
    moveNet->SetCrop(crop);
  }
  try {
    if (multiThreaded) {
      // A busy worker means this picture gets no inference, but FrameArrived below still runs with
      // the older results. taskFrame_ remembers which camera frame the task belongs to until
      // CollectTask copies its id.
      if (InvokeAsync(*texture))
        taskFrame_ = camera;
      else
        ++dropped_;
    } else {
      WaitForTask();  // switched from the worker at run time: it must not share the model now
      Invoke(*texture);
      resultsSource = camera.id;
    }
  } catch (const std::exception& e) {
    log::Error("MoveNetSinglePoseSample '", name(), "': ", e.what());
  }
  FrameArrived(camera);
}

// Runs once per camera frame, whether or not an inference finished, so the filter also advances on
// repeated results. sourceFrameId tells which camera frame the keypoints came from. Until the
// first results exist, no frame is stored, recorded or triggered.
void MoveNetSinglePoseSample::FrameArrived(const CameraFrameInfo& camera) {
  KalmanFilterPassesAndShowToCamera();
  if (!results || !filteredResult) return;
  MoveNetFrame f;
  f.camera = camera;
  f.sourceFrameId = resultsSource;
  const size_t n = std::min({results->size(), filteredResult->size(), f.keypoints.size()});
  std::copy_n(results->begin(), n, f.keypoints.begin());
  std::copy_n(filteredResult->begin(), n, f.filtered.begin());
  frame = f;
  if (auto* recorder = world().GetSystem<movement::Recorder>()) recorder->Add(*frame);
  OnFrame.Trigger(*frame);
}

void MoveNetSinglePoseSample::TakeReplayedFrames() {
  for (const movement::Frame& f : replay_->due()) {
    // A recorded frame without keypoints keeps the previous results but still goes through
    // FrameArrived, so the filter takes the same steps as in a live run.
    if (f.movenet) {
      results.emplace(f.movenet->keypoints.begin(), f.movenet->keypoints.end());
      resultsSource = f.movenet->sourceFrameId;
      ++inferences_;
    }
    FrameArrived(f.camera);
  }
}

std::optional<InputCrop> MoveNetSinglePoseSample::PersonCrop(std::span<const KeypointResult> kp) {
  // Scores below the driver's usual threshold still place the body well enough to aim a crop.
  constexpr float kMinScore = 0.2f;
  constexpr int kMinKeypoints = 6;
  constexpr float kMargin = 1.25f;
  if (kp.size() < kMoveNetKeypointCount) return std::nullopt;
  auto ok = [&](MoveNetPart p) { return kp[static_cast<size_t>(p)].confidence >= kMinScore; };
  using P = MoveNetPart;
  // Only a body whose torso was found is followed.
  if (!(ok(P::LEFT_HIP) || ok(P::RIGHT_HIP)) || !(ok(P::LEFT_SHOULDER) || ok(P::RIGHT_SHOULDER))) return std::nullopt;
  // The bounds start inside out, so the first accepted keypoint sets all four.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  int found = 0;
  for (const KeypointResult& k : kp.first(kMoveNetKeypointCount)) {
    if (k.confidence < kMinScore || !std::isfinite(k.x) || !std::isfinite(k.y)) continue;
    x0 = std::min(x0, k.x);
    x1 = std::max(x1, k.x);
    y0 = std::min(y0, k.y);
    y1 = std::max(y1, k.y);
    ++found;
  }
  if (found < kMinKeypoints) return std::nullopt;
  // The square around everything found, with a margin for the limbs' ends (keypoints sit on
  // joints, hands and feet reach past them) and for movement until the next frame.
  const float half = std::clamp(std::max(x1 - x0, y1 - y0) * 0.5f * kMargin, 0.15f, 0.5f);
  const Vec2 centre{std::clamp((x0 + x1) * 0.5f, 0.0f, 1.0f), std::clamp((y0 + y1) * 0.5f, 0.0f, 1.0f)};
  return InputCrop{centre.x - half, centre.y - half, 2.0f * half};
}

void MoveNetSinglePoseSample::Invoke(const RenderTexture& texture) {
  moveNet->Invoke(texture);
  const auto r = moveNet->GetResults();
  results.emplace(r.begin(), r.end());
  ++inferences_;
}

// Returns false without touching the model unless the state is Idle; PrepareInput would otherwise
// overwrite pixels the worker is reading. The thread is started by the first task and reused
// afterwards.
bool MoveNetSinglePoseSample::InvokeAsync(const RenderTexture& texture) {
  if (taskState_.load() != TaskState::Idle) return false;
  moveNet->PrepareInput(texture);  // frame loop: resize and pixel copy
  if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
  {
    // posted_ changes under the mutex so the worker cannot miss the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    taskState_.store(TaskState::Running);
    posted_ = true;
  }
  wake_.notify_one();
  return true;
}

void MoveNetSinglePoseSample::WorkerLoop() {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return posted_ || quit_; });
    if (quit_) return;
    posted_ = false;
    const int back = 1 - front_;  // front_ changes only while no task runs
    // Inference runs unlocked, so the frame loop is not held up on the mutex. The worker writes
    // only the back buffer while results are read from the front one.
    lock.unlock();
    std::string error;
    try {
      buffers_[static_cast<size_t>(back)].resize(kMoveNetKeypointCount);
      moveNet->RunPrepared(buffers_[static_cast<size_t>(back)]);
    } catch (const std::exception& e) {
      // An exception leaving the thread function would end the program, so its text is handed to
      // CollectTask instead.
      error = e.what();
    }
    lock.lock();
    taskError_ = std::move(error);
    // Done is set after a failure too; otherwise the driver would never return to Idle and no
    // further task could start.
    taskState_.store(TaskState::Done);
  }
}

void MoveNetSinglePoseSample::CollectTask() {
  if (taskState_.load() != TaskState::Done) return;
  std::string error;
  {
    std::lock_guard lock(mutex_);
    error = std::move(taskError_);
    taskError_.clear();
    // The buffers swap only on success, so a failed inference leaves the earlier results in place.
    if (error.empty()) front_ = 1 - front_;
  }
  if (error.empty()) {
    results = buffers_[static_cast<size_t>(front_)];
    resultsSource = taskFrame_.id;
    ++inferences_;
  } else {
    log::Error("MoveNetSinglePoseSample '", name(), "': inference failed: ", error);
  }
  taskState_.store(TaskState::Idle);
}

// Blocks the frame loop until the worker leaves Running, then takes its result so the state is
// Idle again.
void MoveNetSinglePoseSample::WaitForTask() {
  while (taskState_.load() == TaskState::Running) std::this_thread::yield();
  CollectTask();
}

// A running inference is not interrupted: the worker sees quit_ only on its next wait, and join
// lasts until then.
void MoveNetSinglePoseSample::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void MoveNetSinglePoseSample::KalmanFilterPassesAndShowToCamera() {
  if (!results || !kalmanFilter) return;
  const int passes = std::max(1, kalmanFilterPasses);
  // Each pass feeds the same raw results in again and the last answer is kept; a setting below 1
  // counts as 1.
  for (int i = 0; i < passes; ++i) filteredResult = kalmanFilter->FilteredResultForNewFrameData(*results);
  if (!moveNet) return;
  if (CameraView* view = cameraView.get()) view->material = moveNet->transformMat();
  if (CameraView* mini = miniCamFeed.get()) mini->material = moveNet->transformMat();
}

void MoveNetSinglePoseSample::OnUpdate() {
  if (replay_) TakeReplayedFrames();
  CollectTask();
  // The threshold is refreshed before publishing and drawing because both compare confidences with
  // it.
  if (thresholdVal) threshold = thresholdVal();
  if (threshsholdText) threshsholdText(FormatThreshold(threshold));
  if (frame) PublishBodyJoints(frame->filtered);
  DrawResult(filteredResult);
  if (CameraView* mini = miniCamFeed.get()) {
    if (CameraView* view = cameraView.get()) {
      mini->texture = view->texture;
      mini->material = view->material;
    }
  }
}

std::array<Vec3, 4> MoveNetSinglePoseSample::PlaneCorners() const {
  if (const CameraView* view = currentView.get()) return view->GetWorldCorners();
  return jointPlane;
}

void MoveNetSinglePoseSample::DrawResult(const std::optional<std::vector<KeypointResult>>& r) {
  if (!r || r->empty() || !draw || !currentView) return;
  rtCorners = PlaneCorners();
  const float x0 = rtCorners[0].x, y0 = rtCorners[0].y, z0 = rtCorners[0].z;
  const float x2 = rtCorners[2].x, y2 = rtCorners[2].y;
  const auto& kp = *r;
  const size_t n = kp.size();
  // Corners 0 and 2 are opposite ends of the plane, so interpolating between them places a
  // keypoint. Lines start at the fifth connection row.
  for (size_t row = 4; row < kMoveNetConnections.size(); ++row) {
    const auto [ia, ib] = kMoveNetConnections[row];
    if (static_cast<size_t>(std::max(ia, ib)) >= n) continue;
    const KeypointResult& a = kp[static_cast<size_t>(ia)];
    const KeypointResult& b = kp[static_cast<size_t>(ib)];
    if (a.confidence >= threshold && b.confidence >= threshold) {
      // Keypoint y grows downward, so it is flipped for drawing: y 0.25 on a plane from 0 to 1 is
      // drawn at 0.75.
      draw->Line3D({mathf::Lerp(x0, x2, a.x), mathf::Lerp(y0, y2, 1 - a.y), z0},
                   {mathf::Lerp(x0, x2, b.x), mathf::Lerp(y0, y2, 1 - b.y), z0}, currentThickness);
    }
  }
  draw->Apply();
}

void MoveNetSinglePoseSample::PublishBodyJoints(std::span<const KeypointResult> kp) {
  const auto corners = PlaneCorners();
  const float x0 = corners[0].x, y0 = corners[0].y;
  const float x2 = corners[2].x, y2 = corners[2].y;
  const size_t n = kp.size();
  if (!bodyJoints) bodyJoints = std::make_shared<BodyJoints>();
  for (int part = 0; part < kBodyPartCount; ++part) {
    const size_t k = static_cast<size_t>(kBodyPartKeypoints[static_cast<size_t>(part)]);
    if (k >= n) continue;
    // A joint below the threshold keeps its last published position. Unlike the drawn lines, y is
    // not flipped here: 0.25 on a plane from 0 to 1 stays 0.25, and the marker sprites negate it
    // themselves.
    if (kp[k].confidence >= threshold)
      (*bodyJoints)[static_cast<size_t>(part)] = {mathf::Lerp(x0, x2, kp[k].x), mathf::Lerp(y0, y2, kp[k].y)};
  }
  auto conf = [&](MoveNetPart p) {
    const size_t k = static_cast<size_t>(p);
    return k < n ? kp[k].confidence : 0.0f;
  };
  // Averages both ankles, so confidences of 0.5 and 0.1 give 0.3; a missing keypoint counts as 0.
  legConfidenceScore = (conf(MoveNetPart::RIGHT_ANKLE) + conf(MoveNetPart::LEFT_ANKLE)) * 0.5f;
  // Sides are swapped as in kBodyPartKeypoints, to match the mirrored view.
  leftKneeConfidenceScore = conf(MoveNetPart::RIGHT_KNEE);
  rightKneeConfidenceScore = conf(MoveNetPart::LEFT_KNEE);
}

// Replaces the drawer, which drops anything still queued in the old one; view and thickness change
// with it so that lines fit the picture they cover.
void MoveNetSinglePoseSample::SetDrawToMainCamera() {
  if (Camera* other = otherCam.get()) other->clearFlags = CameraClear::Nothing;
  draw = std::make_unique<PrimitiveDraw>(world(), mainCam.get(), object().layer());
  draw->color = drawLinesColor;
  currentView = cameraView;
  currentThickness = normalThickness;
}

void MoveNetSinglePoseSample::SetDrawtoMiniCamera() {
  if (Camera* other = otherCam.get()) other->clearFlags = CameraClear::SolidColor;
  // Without otherCam the drawer falls back to the main camera.
  draw = std::make_unique<PrimitiveDraw>(world(), otherCam.get(), object().layer());
  draw->color = drawLinesColor;
  currentView = miniCamFeed;
  currentThickness = miniThickness;
}

void MoveNetSinglePoseSample::OnTearDown() {
  // The order matters: no new texture may start a task, then the worker must end, and only then
  // can the model it uses be freed.
  textureConnection_.Disconnect();
  StopWorker();
  moveNet.reset();
  draw.reset();
}

}  // namespace pp::vision
