// BlazePose landmark model: 33 body landmarks from a rotated square crop around one person.
//
// Input: tensor 0, [1, 256, 256, 3] float32 RGB in 0..1: the crop, upright (the body's
//   hip-to-head axis pointing up), row 0 at the top.
// Outputs used: tensor 0, [1, 195] float32: 39 points of x, y (input pixels, y down), z (same
//   scale, depth from the hips), visibility and presence logits; the first 33 are the body
//   landmarks. Tensor 1, [1, 1] float32: pose presence 0..1. Tensor 4, [1, 117] float32: 39 metric
//   points (metres, origin between the hips, y down). Tensors 2 (segmentation) and 3 (heatmap)
//   are not read.
//
// Crop geometry: the pose square is the square picture the person detector sees (the frame
// cropped or letterboxed to a square), coordinates 0..1 with y down. A crop of centre c, side
// s and rotation r (degrees) shows the pose point p at model point m = 0.5 + R(r) (p - c) / s
// (0..1 of the input, y down), R the rotation matrix in y-down coordinates; the landmarks are
// mapped back with the inverse.
//
// Threads: one thread at a time per instance (the driver's frame loop or its worker).
#pragma once

#include <array>
#include <span>
#include <string>

#include "pp/image/image.h"
#include "pp/math/mat4.h"
#include "pp/vision/base_image_predictor.h"
#include "pp/vision/geometry/rect_transformation.h"
#include "pp/vision/pose_frame.h"

namespace pp::vision::blazepose {

enum class PoseModelKind { Lite, Full, Heavy };
/// "lite", "full", "heavy".
std::optional<PoseModelKind> ParsePoseModel(std::string_view name);
const char* PoseModelName(PoseModelKind kind);
/// "pose_landmark_lite.tflite", ...
std::string PoseLandmarkFile(PoseModelKind kind);

/// The crop of one region: the options handed to RectTransformationCalculator and the vertex
/// transform of the resize that draws it (the calculator's matrix, flipped to the upright rows
/// of the model input).
struct PoseCrop {
  geometry::RectTransformationCalculator::Options options;
  Mat4 vertTransform;
  /// Pose-square point of model point m (0..1, y down) and the reverse.
  Vec2 ToPose(Vec2 m) const;
  Vec2 ToModel(Vec2 p) const;
};

/// Crop centred on keypoint 0, side 2 |k1 - k0| scaled by 1.5, turned so that k0 -> k1 points
/// up in the crop. Camera rotation and mirror flags as in the driver's resize options.
PoseCrop MakePoseCrop(const PoseRegion& region, float cameraRotationDegree = 0.0f, bool mirrorHorizontal = false,
                      bool mirrorVertical = false);
/// The crop's rotation in degrees for alignment points k0 (centre) and k1 (beyond the head):
/// 0 for an upright body, -lean for a body leaning `lean` degrees towards the picture's right.
float CropRotationDegree(Vec2 k0, Vec2 k1);

/// The region the next frame's crop uses, made from this frame's landmarks: keypoint 0 between
/// the hips (23, 24), keypoint 1 at 1.2 times the offset to the nose beyond it.
PoseRegion RegionFromLandmarks(std::span<const PoseLandmarkValue, kBlazePoseLandmarks> landmarks, float score);

class PoseLandmark final : public BaseImagePredictor<float> {
 public:
  static constexpr int kOutputPoints = 39;
  /// Throws FileError / tflite::ModelError when the file is missing or not a landmark model.
  explicit PoseLandmark(const std::string& modelPath, int threads = 0, std::shared_ptr<tflite::ThreadPool> pool = nullptr);

  /// Runs on the whole texture resized to the input (for tests and tools).
  void Invoke(const RenderTexture& texture) override;
  /// Crops `frame` (the camera picture) through `crop`; `squareUV` is where the pose square
  /// lies in the frame's texture space (TextureResizer::GetTextureST of the detector's aspect
  /// mode); runs the model and decodes into `out` (landmarks, world, score).
  void Invoke(const Image& frame, const PoseCrop& crop, Vec4 squareUV, BlazePoseOutput& out);
  /// The crop of that Invoke into the input tensor (its first stage).
  void FillInput(const Image& frame, const PoseCrop& crop, Vec4 squareUV);
  /// Runs the model on the filled input.
  void Run();
  /// The crop the last Invoke fed the model (input size, upright).
  const Image& cropImage() const;
  /// Decodes the raw outputs of the last run through `crop` (pose-square coordinates).
  void Decode(const PoseCrop& crop, BlazePoseOutput& out) const;
  std::span<const float> rawLandmarks() const;

};

}  // namespace pp::vision::blazepose
