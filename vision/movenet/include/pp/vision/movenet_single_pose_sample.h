// The per-frame MoveNet driver: feeds camera frames (WebCamInput on the same object) to the
// model inline or on one worker thread, smooths the keypoints with the Kalman filter, draws
// the skeleton over the camera view and publishes thirteen body-part positions and three
// confidence values in static fields (read on the frame loop only).
//
// Each camera frame ends in one plain result, `frame` (MoveNetFrame: the camera frame's id,
// time and geometry, the raw keypoints in model coordinates and the filtered ones). The
// published statics are computed from it every update, with or without a camera view (without
// one, in `jointPlane`); the skeleton overlay draws from it; OnFrame hands it to recorders.
// Drawing computes nothing that a game reads.
//
// Movement recordings: with a movement::Replay in the world the driver opens no camera and loads
// no model; each frame it takes the replayed frames in the model's place (FrameArrived). With a
// movement::Recorder in the world every result is also written there.
//
// Coordinates: the view's world corners are (x0, y0) bottom-left and (x2, y2) top-right. The
// skeleton is drawn at (lerp(x0, x2, x), lerp(y0, y2, 1 - y)), upright over the picture; the
// published joints are (lerp(x0, x2, x), lerp(y0, y2, y)), so a joint's y GROWS as the body
// part moves down in the picture (consumers place sprites at (x, -(y + 0.2))).
//
// Worker hand-over: one task at a time. The frame loop prepares the input (resize, pixel copy)
// and posts the task; the worker converts, runs the model and decodes into the back buffer;
// the frame loop notices completion at its next camera frame or update and swaps the buffers.
// The frame loop reads only the front buffer, the worker writes only the back buffer, and the
// swap happens only while no task runs.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/kalman_filter.h"
#include "pp/vision/movenet_model.h"
#include "pp/vision/pose_frame.h"
#include "pp/vision/primitive_draw.h"
#include "pp/vision/qvr_movenet_body_data.h"

namespace pp {
class Camera;
}

namespace pp::vision::movement {
class Replay;
}

namespace pp::vision {

class MoveNetSinglePoseSample : public Behaviour {
 public:
  MoveNetSinglePoseSample();
  ~MoveNetSinglePoseSample() override;

  // --- settings ---
  /// Model file, relative to the model folder.
  std::string fileName;
  Ref<CameraView> cameraView;
  float threshold = 0.3f;
  Color drawLinesColor = Color::Green();
  /// Optional threshold slider and its label.
  std::function<float()> thresholdVal;
  std::function<void(const std::string&)> threshsholdText;
  Ref<CameraView> miniCamFeed;
  float miniThickness = 1.0f;
  float normalThickness = 0.04f;
  Ref<Camera> otherCam;
  Ref<Camera> mainCam;
  int kalmanFilterPasses = 30;
  bool multiThreaded = true;
  /// Run the model on a square around the person found in the latest (smoothed) result,
  /// instead of the frame's whole centred square: the person
  /// fills more of the model's input (a seated side view, a child far from the camera). The
  /// whole square is used again while too little of the body is found. Keypoints stay in the
  /// whole square's coordinates either way.
  bool cropToPerson = false;
  /// World corners (bottom-left, top-left, top-right, bottom-right) of the plane the joints are
  /// published in when there is no camera view: by default the unit square, so the joints are
  /// in model coordinates (x right, y down).
  std::array<Vec3, 4> jointPlane{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}, Vec3{1, 0, 0}};
  /// Builds the model from `fileName`; the default loads the MoveNet file. Tests swap it.
  std::function<std::unique_ptr<MoveNetModel>(const std::string&)> modelFactory;

  // --- state ---
  std::unique_ptr<MoveNetModel> moveNet;
  std::array<Vec3, 4> rtCorners{};
  std::unique_ptr<PrimitiveDraw> draw;
  /// Latest raw results (none before the first inference).
  std::optional<std::vector<KeypointResult>> results;
  std::optional<std::vector<KeypointResult>> filteredResult;
  /// Camera frame id `results` were inferred from.
  uint64_t resultsSource = 0;
  float currentThickness = 0.04f;
  Ref<CameraView> currentView;
  std::unique_ptr<QVRKalmanFilterCalculator> kalmanFilter;
  /// The result of the latest camera frame (none before the first inference).
  std::optional<MoveNetFrame> frame;
  /// Raised on the frame loop once per camera frame that has a result, after its Kalman passes.
  Event<const MoveNetFrame&> OnFrame;

  // --- published (frame loop only) ---
  static inline std::shared_ptr<BodyJoints> bodyJoints;
  static inline float legConfidenceScore = 0.0f;
  static inline float leftKneeConfidenceScore = 0.0f;
  static inline float rightKneeConfidenceScore = 0.0f;

  bool NeedsDetectionUpdate() const { return !results.has_value(); }
  /// Listener of WebCamInput::OnTextureUpdate.
  void OnTextureUpdate(const RenderTexturePtr& texture);
  void Invoke(const RenderTexture& texture);
  /// Starts the worker task (false when one is still running).
  bool InvokeAsync(const RenderTexture& texture);
  bool taskRunning() const { return taskState_.load() == TaskState::Running; }
  /// Blocks until the running task (if any) finished, then hands its results over.
  void WaitForTask();
  void KalmanFilterPassesAndShowToCamera();
  /// A camera frame whose model output is in `results` (inferred from camera frame
  /// `resultsSource`): the Kalman passes, then `frame` and OnFrame. Also the entry point for
  /// model outputs that come from elsewhere than the model (movement replays).
  void FrameArrived(const CameraFrameInfo& camera);
  /// Fills bodyJoints and the confidence scores from `filtered` (model coordinates) mapped into
  /// the plane of `currentView` (or `jointPlane` without a view).
  void PublishBodyJoints(std::span<const KeypointResult> filtered);
  /// World corners the joints and the skeleton are placed in.
  std::array<Vec3, 4> PlaneCorners() const;
  /// The skeleton over the current view; draws only.
  void DrawResult(const std::optional<std::vector<KeypointResult>>& results);
  void SetMiniCamFeed(CameraView* image) { miniCamFeed.Reset(image); }
  void SetDrawtoMiniCamera();
  void SetDrawToMainCamera();
  /// The crop for the next inference from the keypoints of the last one (whole-square
  /// coordinates), none when the body is not found well enough.
  static std::optional<InputCrop> PersonCrop(std::span<const KeypointResult> keypoints);
  /// The crop the latest inference was started with (none: the whole square).
  std::optional<InputCrop> crop;
  /// "N2": two decimals.
  static std::string FormatThreshold(float value);

  /// Inferences completed since start (inline or on the worker).
  unsigned long long inferenceCount() const { return inferences_; }
  /// Camera frames that arrived while a task ran (not inferred).
  unsigned long long droppedFrames() const { return dropped_; }

  void OnStart() override;
  void OnUpdate() override;
  void OnTearDown() override;

  /// Fed by a movement replay instead of camera and model (the world had one at start).
  bool replaying() const { return replay_ != nullptr; }

 private:
  void TakeReplayedFrames();
  enum class TaskState { Idle, Running, Done };
  void CollectTask();
  void WorkerLoop();
  void StopWorker();

  std::array<std::vector<KeypointResult>, 2> buffers_;
  int front_ = 0;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool posted_ = false;
  bool quit_ = false;
  std::atomic<TaskState> taskState_{TaskState::Idle};
  std::string taskError_;  // written by the worker before Done, read after
  CameraFrameInfo taskFrame_;  // the camera frame the running task infers (frame loop only)
  Connection textureConnection_;
  movement::Replay* replay_ = nullptr;  // a system of the world: lives as long as it
  unsigned long long inferences_ = 0;
  unsigned long long dropped_ = 0;
};

}  // namespace pp::vision
