// The BlazePose driver: feeds camera frames (WebCamInput on the same object) to the person
// detector and the landmark model, inline or on a worker thread, filters the 33 landmarks and
// publishes them in static fields (frame loop only) as the world joints the upper-body tracking
// reads.
//
// Per processed frame (Process): the detector runs when there is no pose or the pose score is
// below 0.5, decoding at 0.7; no person there resets the pose. Otherwise the landmark model runs
// on the crop around the pose (MakePoseCrop). A landmark score below 0.3 becomes the pose score
// (so the next frame detects again); a higher one makes the next frame's pose from the
// landmarks (RegionFromLandmarks, score = landmark score).
//
// Per camera frame with a result (FrameArrived; also the entry of movement replays): the
// relative-velocity filter per landmark (when `filterLandmarks`; window 5, velocity scale 10,
// value scale 1 / the mean of the landmarks' x and y extents, time = camera time), then, while
// the landmark score is above 0.2, `kamanFilterPasses` + 1 Kalman passes; `frame` and OnFrame.
// Tracking-lost is raised once when there is no pose or its score is below 0.7, tracking-detected
// when the score rises above 0.7 after a loss.
//
// Published (every update, from `frame`): worldJoints, the 33 filtered landmarks placed in the
// plane of the camera view (or `jointPlane`, the unit square by default) with y growing UPWARD
// (a raised hand has the larger y); z is depth in the same world units (smaller: nearer the
// camera). Their order is the tracking's BodyPoint order, in which joint 15 is the wrist on the
// screen's left in the mirrored view: the landmark model's left/right pairs trade places (the
// model's own index 16 is joint 15). `frame` and recordings keep the model's order. Only
// landmarks with visibility >= `visibilityThreshold` move; the others keep their
// last place. Nothing is published while the landmark score is below 0.3 (no one in the crop).
// landmarkScore: the landmark model's pose presence (0 without landmarks); score: the pose
// score (-1 without a pose); trackingResultScore: the mean visibility of the 33 landmarks.
#pragma once

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/vision/blazepose/pose_detect.h"
#include "pp/vision/blazepose/pose_landmark.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/kalman_filter.h"
#include "pp/vision/pose_frame.h"
#include "pp/vision/relative_velocity_filter.h"

namespace pp::vision::movement {
class Replay;
}

namespace pp::vision::blazepose {

using WorldJoints = std::array<Vec3, kBlazePoseLandmarks>;

/// The two models, built once per process on first use and kept across scene loads (a scene
/// change does not reload them). A model that cannot be loaded throws from Get and is tried
/// again on the next Get.
class BlazePoseModelLoader {
 public:
  struct Models {
    std::unique_ptr<PoseDetect> detector;
    std::unique_ptr<PoseLandmark> landmark;
    std::string detectorFile, landmarkFile;
    int threads = 0, detectorThreads = 0;
    /// The workers both models run on when their thread counts are equal (they run one after
    /// the other, so one set of workers serves both).
    std::shared_ptr<tflite::ThreadPool> pool;
  };
  /// The landmark model the drivers use unless they name one (`--pose-model`).
  static inline PoseModelKind defaultModel = PoseModelKind::Full;
  static inline std::string detectorFile = "pose_detection.tflite";
  /// Inference threads of the landmark model and of the person detector (the GPU delegate is
  /// asked for; there is none here). Equal counts share one pool of workers; different ones
  /// give each model its own, whose idle workers spin beside the busy model's for a while.
  static inline int threads = 2;
  static inline int detectorThreads = 2;
  /// `landmarkFile` empty: the default model's file.
  static std::shared_ptr<Models> Get(const std::string& landmarkFile = {});
  /// Drops the kept models (tests; a program exit does it by itself).
  static void Release();
};

class BlazePoseSample : public Behaviour {
 public:
  // --- settings ---
  /// Landmark model file (relative to the model folder); empty: BlazePoseModelLoader's default.
  std::string landmarkFile;
  Ref<CameraView> cameraView;
  float visibilityThreshold = 0.5f;
  bool filterLandmarks = true;
  bool multiThreaded = true;
  /// How the frame becomes the detector's square: letterboxed (Fit, the default: a portrait
  /// picture keeps the head) or cropped (Fill).
  AspectMode aspectMode = AspectMode::Fit;
  /// World corners (bottom-left, top-left, top-right, bottom-right) the joints are published in
  /// without a camera view: by default the unit square (x right, y up, 0..1).
  std::array<Vec3, 4> jointPlane{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}, Vec3{1, 0, 0}};

  // --- published (frame loop only) ---
  static inline std::shared_ptr<WorldJoints> worldJoints;
  static inline float trackingResultScore = 0.0f;
  static inline float landmarkScore = 0.0f;
  static inline float score = -1.0f;
  /// Kalman passes per frame (the loop runs passes + 1 times); the arm calibration raises it.
  static inline int kamanFilterPasses = 7;
  static inline Event<> onTrackingLost;
  static inline Event<> onTrackingDetected;
  /// True between a tracking-lost event and the next tracking-detected one (true at start).
  static inline bool trackingLost = true;

  // --- state ---
  std::shared_ptr<BlazePoseModelLoader::Models> models;
  /// The latest result (none before the first processed frame).
  std::optional<BlazePoseFrame> frame;
  Event<const BlazePoseFrame&> OnFrame;

  /// Listener of WebCamInput::OnTextureUpdate.
  void OnTextureUpdate(const RenderTexturePtr& texture);
  /// Detector and/or landmark model on one normalised camera frame; updates the pose. Runs on
  /// the frame loop or the worker (one at a time).
  BlazePoseOutput Process(const Image& image);
  /// A camera frame whose raw output is `output` (inferred from camera frame `source`): the
  /// filters, `frame`, OnFrame, the events. Also the entry of replayed frames.
  void FrameArrived(const CameraFrameInfo& camera, const BlazePoseOutput& output, uint64_t source);
  /// Fills worldJoints from `f` mapped into the plane of `cameraView` (or `jointPlane`).
  void Publish(const BlazePoseFrame& f);
  std::array<Vec3, 4> PlaneCorners() const;
  /// Where the pose square lies in the normalised frame's texture space.
  Vec4 SquareUV(const Image& image) const;
  /// The pose the next crop uses (frame loop: only while no task runs).
  const std::optional<PoseRegion>& pose() const { return pose_; }
  /// Forgets the pose: the next Process runs the detector (frame loop: only while no task runs).
  void ResetPose() { pose_.reset(); }
  bool replaying() const { return replay_ != nullptr; }
  bool taskRunning() const { return task_.valid(); }
  void WaitForTask();
  unsigned long long inferenceCount() const { return inferences_; }
  unsigned long long detectorRuns() const { return detectorRuns_; }
  /// Milliseconds of the last Process: detector (0 when it did not run) and landmark stage.
  double lastDetectorMs() const { return detectorMs_; }
  double lastLandmarkMs() const { return landmarkMs_; }
  /// Resets the published statics to their start values (a new scene, tests).
  static void ResetPublished();

  void OnStart() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  void CollectTask();
  void TakeReplayedFrames();
  std::optional<PoseRegion> pose_;
  std::future<BlazePoseOutput> task_;
  CameraFrameInfo taskFrame_;
  Connection textureConnection_;
  movement::Replay* replay_ = nullptr;
  std::array<RelativeVelocityFilter3, kBlazePoseLandmarks> velocity_;
  QVRKalmanFilterCalculator kalman_;
  std::array<PoseLandmarkValue, kBlazePoseLandmarks> lastFiltered_{};
  bool haveFiltered_ = false;
  bool published_ = false;
  std::array<bool, kBlazePoseLandmarks> placed_{};
  unsigned long long inferences_ = 0, detectorRuns_ = 0;
  double detectorMs_ = 0.0, landmarkMs_ = 0.0;
};

/// The pose score a raw output stands for: the landmark score when there are landmarks, the
/// region's score without them, -1 without a region.
float PoseScoreOf(const BlazePoseOutput& output);

}  // namespace pp::vision::blazepose
