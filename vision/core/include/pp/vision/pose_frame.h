// Frames between vision stages: what a camera frame was (its id, time and geometry) and what a
// pose model made of it, as plain values. Drivers produce them; everything after the model
// (published statics, overlays, movement recordings) reads them, never the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pp/math/rect.h"
#include "pp/math/vec.h"
#include "pp/vision/keypoint.h"

namespace pp::vision {

/// One camera frame as the drivers saw it. `width` x `height` are the camera's own pixels
/// before rotation; `rotation` is the clockwise turn (0/90/180/270 degrees) the picture needed
/// to be upright; `mirrorHorizontal` is the front-camera mirror applied by the normalisation,
/// `mirrorVertical` the camera's vertically-mirrored flag.
struct CameraFrameInfo {
  uint64_t id = 0;    // counts camera frames of one WebCamInput (or of a replay), from 1
  double time = 0.0;  // camera time: seconds of the engine's unscaled clock at the frame's arrival
  int width = 0;
  int height = 0;
  int rotation = 0;
  bool mirrorHorizontal = false;
  bool mirrorVertical = false;
  bool operator==(const CameraFrameInfo&) const = default;
};

inline constexpr int kMoveNetFrameKeypoints = 17;

/// The MoveNet driver's result for one camera frame. `keypoints` are the raw model output in
/// model coordinates (x, y in 0..1 of the square model input, y down; score 0..1) of the camera
/// frame `sourceFrameId` (the same frame when inference runs inline; an earlier one while the
/// worker was busy); `filtered` are the same after this frame's Kalman passes.
struct MoveNetFrame {
  CameraFrameInfo camera;
  uint64_t sourceFrameId = 0;
  std::array<KeypointResult, kMoveNetFrameKeypoints> keypoints{};
  std::array<KeypointResult, kMoveNetFrameKeypoints> filtered{};
};

inline constexpr int kBlazePoseLandmarks = 33;
inline constexpr int kBlazePoseDetectorKeypoints = 4;

/// One BlazePose landmark as the landmark stage decodes it: x, y in 0..1 of the pose square
/// (the square picture the person detector sees; y down), z in the same units as x (depth
/// relative to the hips, smaller is nearer the camera), visibility and presence 0..1.
struct PoseLandmarkValue {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float visibility = 0.0f, presence = 0.0f;
  bool operator==(const PoseLandmarkValue&) const = default;
};

/// The person region the landmark crop of a frame was taken from: a detector result, or one
/// made from the previous frame's landmarks. `box` is centre x, centre y, width, height and
/// `keypoints` the four alignment points (0: crop centre, 1: size and rotation), all in 0..1 of
/// the pose square, y down.
struct PoseRegion {
  float score = 0.0f;
  std::array<float, 4> box{};
  std::array<Vec2, kBlazePoseDetectorKeypoints> keypoints{};
  bool fromDetector = true;
  bool operator==(const PoseRegion&) const = default;
};

/// The raw output of the BlazePose stages for one camera frame.
struct BlazePoseOutput {
  std::optional<PoseRegion> region;  // absent: nobody was found
  /// Landmark model output on the region's crop (absent without a region). `score` is the
  /// model's pose presence 0..1; `world` the metric landmarks (metres, origin between the
  /// hips, y down, x to the picture's right).
  bool hasLandmarks = false;
  float landmarkScore = 0.0f;
  std::array<PoseLandmarkValue, kBlazePoseLandmarks> landmarks{};
  std::array<Vec3, kBlazePoseLandmarks> world{};
  bool operator==(const BlazePoseOutput&) const = default;
};

/// The BlazePose driver's result for one camera frame: the raw output of camera frame
/// `sourceFrameId` and the landmarks after this frame's filters (same coordinates).
struct BlazePoseFrame {
  CameraFrameInfo camera;
  uint64_t sourceFrameId = 0;
  BlazePoseOutput output;
  std::array<PoseLandmarkValue, kBlazePoseLandmarks> filtered{};
  /// The pose score after this frame (-1: no pose).
  float poseScore = -1.0f;
};

inline constexpr int kFaceMeshLandmarks = 468;
inline constexpr int kFaceDetectionKeypoints = 6;

/// A face box as the face driver used it for the mesh crop: the detector's (six keypoints:
/// right eye, left eye, nose, mouth, right ear, left ear) or one built from the previous
/// frame's landmarks (two keypoints: landmarks 263 and 33, standing for the eyes). `rect` is
/// the top-left corner and size, `keypoints` points; all in 0..1 of the square picture the
/// models saw (the camera frame cropped to a square, x from the left, y from the top).
struct FaceBox {
  float score = 0.0f;  // the detector's 0..1, or the mesh score it was built from
  Rect rect;
  std::vector<Vec2> keypoints;
  bool operator==(const FaceBox&) const = default;
};

/// The face driver's model outputs for one camera frame.
struct FaceResult {
  uint64_t sourceFrameId = 0;  // the camera frame the models ran on
  /// The box the mesh crop was made around; none when the detector found no face (then the
  /// mesh did not run and `landmarks` is empty).
  std::optional<FaceBox> detection;
  /// The face-mesh model's raw presence score (not a probability: faces score well above 10).
  float meshScore = 0.0f;
  /// 468 landmarks in 0..1 of the same square picture (x from the left, y from the TOP), z in
  /// units of x (smaller = nearer the camera); empty when the mesh did not run.
  std::vector<Vec3> landmarks;
  bool operator==(const FaceResult&) const = default;
};

struct FaceFrame {
  CameraFrameInfo camera;
  FaceResult face;
};

}  // namespace pp::vision
