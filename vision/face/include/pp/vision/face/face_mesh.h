// 468-landmark face mesh on a rotated crop around one face.
//
// Input: tensor 0, [1, 192, 192, 3] float32 RGB in 0..1: the crop of the face (the face box
//   scaled by FaceScale, shifted by FaceShift, rotated by the face's roll) drawn through the
//   resizer with the crop matrix; the crop's row 0 is its top as the matrix lays it out.
// Outputs: tensor 0, [1, 1, 1, 1404] (or any shape of 1404 floats) float32: 468 landmarks x,
//   y, z in crop pixels (0..192, y down, z depth with the same scale as x, smaller = nearer);
//   tensor 1, 1 float32: the face presence as a raw score (not passed through a sigmoid).
// Decoded landmarks (GetResult): x from the left edge of the picture the detector saw, y from
//   its BOTTOM edge, both 0..1; z in picture units of x (the crop's z scaled like its x),
//   smaller = nearer the camera.
//
// Threads: frame loop only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pp/math/mat4.h"
#include "pp/math/vec.h"
#include "pp/vision/base_image_predictor.h"
#include "pp/vision/face/face_detect.h"

namespace pp::vision::face {

class FaceMesh final : public BaseImagePredictor<float> {
 public:
  static constexpr int KEYPOINT_COUNT = 468;
  /// Fixed input side of the face-mesh model that the decoding divides by.
  static constexpr float kModelSide = 192.0f;

  struct Result {
    float score = 0.0f;  // raw presence score
    std::array<Vec3, KEYPOINT_COUNT> keypoints{};
  };

  /// Throws FileError / tflite::ModelError when the file is missing or is not a 468-landmark
  /// face-mesh model (1404 landmark values and one score).
  explicit FaceMesh(const std::string& modelPath);

  /// Always throws std::logic_error("Use Invoke(Texture inputTex, FaceDetect.Result palm)").
  void Invoke(const RenderTexture& texture) override;
  /// Crops around `face`, converts and runs the model (FillInput, then Run).
  void Invoke(const RenderTexture& texture, const FaceDetectResult& face);
  /// Crops around `face` through the rotated matrix into the input tensor.
  void FillInput(const RenderTexture& texture, const FaceDetectResult& face);
  /// Runs the model on the filled input and keeps its outputs.
  void Run();
  /// Decodes the last run into `result` and returns it.
  Result& GetResult();

  /// A square detection covering the landmarks (y taken as from the bottom edge and flipped in
  /// place to from the top), with landmarks 263 and 33 as its two keypoints.
  static FaceDetectResult LandmarkToDetection(Result& landmarks);
  /// The square box of LandmarkToDetection from landmarks whose y is already from the top.
  static FaceDetectResult BoxOfLandmarks(const Result& landmarks);
  /// The face's roll in radians: -atan2(rightEye.y - leftEye.y, rightEye.x - leftEye.x).
  static float CalcFaceRotation(const FaceDetectResult& face);

  Vec2 FaceShift{0.0f, 0.0f};
  Vec2 FaceScale{1.6f, 1.6f};
  /// The model's input picture of the last run (the crop), owned by the resizer.
  const RenderTexturePtr& cropTexture() const { return resizer->texture(); }
  const Mat4& CropMatrix() const { return cropMatrix_; }
  const Result& result() const { return result_; }
  /// Crop side in picture units (the z scale of the decoded landmarks).
  float cropSide() const { return cropSide_; }
  std::span<const float> output0() const { return output0_; }
  float output1() const { return output1_; }

 private:
  Mat4 cropMatrix_ = Mat4::Identity();
  float cropSide_ = 1.0f;
  std::vector<float> output0_;
  float output1_ = 0.0f;
  Result result_;
};

}  // namespace pp::vision::face
