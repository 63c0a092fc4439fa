// Short-range face detector: face boxes with six facial keypoints.
//
// Input: tensor 0, [1, 128, 128, 3] float32 RGB in -1..1: the frame cropped to the input's
//   aspect (Fill, the base's default) and resized, row 0 at the top.
// Outputs: tensor 0, [1, 896, 16] float32 per anchor: box centre x, y, width, height, then the
//   six keypoints as x, y, all in input pixels relative to the anchor centre; tensor 1,
//   [1, 896, 1] float32 per anchor a score logit.
// Decoded values are normalised to the model input (x from the left, y from the top, 0..1).
//
// Threads: frame loop only.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pp/math/rect.h"
#include "pp/math/vec.h"
#include "pp/vision/base_image_predictor.h"
#include "pp/vision/geometry/ssd_anchors.h"

namespace pp::vision::face {

struct FaceDetectResult {
  float score = 0.0f;  // 0..1 after the sigmoid
  Rect rect;           // x-min, y-min, width, height, normalised
  /// Six keypoints in KeyPoint order; a result built from landmarks has two (the eyes).
  std::vector<Vec2> keypoints;
  Vec2 rightEye() const { return keypoints.size() > 0 ? keypoints[0] : Vec2{}; }
  Vec2 leftEye() const { return keypoints.size() > 1 ? keypoints[1] : Vec2{}; }
  bool operator==(const FaceDetectResult&) const = default;
};

/// Decodes every anchor whose sigmoid score is at least `scoreThreshold` into `results`
/// (cleared first, anchor order). `boxes` holds anchors.size() rows of 4 + 2 * keypointCount
/// values. Throws std::invalid_argument when the arrays are shorter than the anchors need.
void DecodeFaceDetections(std::span<const float> boxes, std::span<const float> scores,
                          std::span<const geometry::SsdAnchor> anchors, int keypointCount, int inputWidth,
                          int inputHeight, float scoreThreshold, std::vector<FaceDetectResult>& results);

/// Non-maximum suppression into `kept` (cleared first): candidates by descending score, equal
/// scores in their given order; a candidate whose IoU with a kept one is at least
/// `iouThreshold` is dropped; stops at `maxCount` kept.
void SuppressFaces(std::span<const FaceDetectResult> candidates, float iouThreshold, size_t maxCount,
                   std::vector<FaceDetectResult>& kept);

class FaceDetect final : public BaseImagePredictor<float> {
 public:
  using Result = FaceDetectResult;
  enum class KeyPoint { RightEye = 0, LeftEye = 1, Nose = 2, Mouth = 3, RightEar = 4, LeftEar = 5 };
  static constexpr int KEY_POINT_SIZE = 6;
  static constexpr int MAX_FACE_NUM = 100;
  static constexpr int ANCHOR_LENGTH = 896;

  /// The detector's anchor options for an input of width x height (128 x 128: 896 anchors).
  static geometry::SsdAnchorsCalculator::Options AnchorOptions(int width, int height);

  /// Asks for the GPU delegate (none here: the runner says so once and uses the CPU). Throws
  /// FileError / tflite::ModelError when the file is missing or is not this detector.
  explicit FaceDetect(const std::string& modelPath);

  /// FillInput, then Run.
  void Invoke(const RenderTexture& texture) override;
  /// Resizes `texture` to the input and converts it into the input tensor.
  void FillInput(const RenderTexture& texture);
  /// Runs the model on the filled input and keeps its outputs.
  void Run();
  /// Decodes the last run and suppresses overlaps. The returned list is `filterdResults`
  /// itself, overwritten by the next call.
  const std::vector<Result>& GetResults(float scoreThreshold, float iouThreshold);

  const std::vector<geometry::SsdAnchor>& anchors() const { return anchors_; }
  std::span<const float> output0() const { return output0_; }
  std::span<const float> output1() const { return output1_; }
  /// All candidates of the last decode, anchor order.
  const std::vector<Result>& results() const { return results_; }
  const std::vector<Result>& filterdResults() const { return filterdResults_; }

 private:
  std::vector<geometry::SsdAnchor> anchors_;
  std::vector<float> output0_;
  std::vector<float> output1_;
  std::vector<Result> results_;
  std::vector<Result> filterdResults_;
};

}  // namespace pp::vision::face
