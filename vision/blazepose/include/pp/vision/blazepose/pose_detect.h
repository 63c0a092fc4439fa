// BlazePose person detector: finds the one person in a frame with a box and four alignment
// keypoints (0 = crop centre, 1 = the point giving crop size and rotation; 2 and 3 unused).
//
// Input: tensor 0, [1, 224, 224, 3] float32 RGB in 0..1: the frame cropped to the input's
//   aspect (Fill) and resized, row 0 at the top.
// Outputs: tensor 0, [1, 2254, 4 + 2K] float32 per anchor: box centre x, y, width, height, then
//   K keypoints as x, y, all in input pixels relative to the anchor centre; tensor 1,
//   [1, 2254, 1] float32 per anchor a score logit.
// Decoded values are normalised to the model input (x from the left, y from the top, 0..1).
//
// Threads: Invoke / PrepareInput on the frame loop; RunPrepared (and InvokeAsync's worker) on
// one thread at a time.
#pragma once

#include <future>
#include <span>
#include <string>
#include <vector>

#include "pp/math/rect.h"
#include "pp/math/vec.h"
#include "pp/vision/base_image_predictor.h"
#include "pp/vision/geometry/ssd_anchors.h"

namespace pp::vision::blazepose {

struct PoseDetectResult {
  float score = -1.0f;  // 0..1 after the sigmoid; -1: no person
  Rect rect;            // top-left corner and size, normalised
  std::vector<Vec2> keypoints;
  static PoseDetectResult Negative() { return {}; }
  bool IsNegative() const { return score < 0.0f; }
};

/// Decodes every anchor whose score (sigmoid of `scores[i]`) is at least `scoreThreshold` into
/// `results` (cleared first), best first; equal scores keep anchor order. `boxes` holds
/// anchors.size() rows of 4 + 2 * keypointsCount values; inputWidth x inputHeight is the model
/// input in pixels. Returns the best candidate, or a negative result when none passed.
/// Throws std::invalid_argument when the arrays are shorter than the anchors need.
PoseDetectResult DecodePoseDetections(std::span<const float> boxes, std::span<const float> scores,
                                      std::span<const geometry::SsdAnchor> anchors, int keypointsCount,
                                      int inputWidth, int inputHeight, float scoreThreshold,
                                      std::vector<PoseDetectResult>& results);

/// Keeps candidates in descending score order (stable) whose IoU with every kept one is below
/// `iouThreshold`, at most `maxCount`.
std::vector<PoseDetectResult> NonMaxSuppression(std::span<const PoseDetectResult> results, float iouThreshold,
                                                size_t maxCount);

class PoseDetect final : public BaseImagePredictor<float> {
 public:
  using Result = PoseDetectResult;
  static constexpr int MAX_POSE_NUM = 100;
  static constexpr int ANCHOR_LENGTH = 2254;
  /// Scores used by the worker path and by the inline (synchronous) driver mode.
  static constexpr float kAsyncScoreThreshold = 0.2f;
  static constexpr float kInlineScoreThreshold = 0.7f;

  /// Asks for the GPU delegate (none here: the runner says so once and uses the CPU). Throws
  /// FileError / tflite::ModelError when the file is missing or its tensors are not the
  /// detector's (outputs of 2254 rows, an input size that gives 2254 anchors).
  /// `pool`: shared inference workers (BlazePoseModelLoader shares one with the landmark model).
  explicit PoseDetect(const std::string& modelPath, int threads = 0, std::shared_ptr<tflite::ThreadPool> pool = nullptr);

  void Invoke(const RenderTexture& texture) override;
  /// The same on a picture (no copy into a render texture): FillInput, then Run.
  void Invoke(const Image& image);
  /// Letterboxes or crops `image` (resizeOptions, sourceWrap) into the input tensor.
  void FillInput(const Image& image);
  /// Runs the model on the filled input and keeps its raw outputs for GetResults.
  void Run();
  /// The best person of the last run, or Result::Negative(). `iouThreshold` is not used: the
  /// detector keeps exactly one person.
  Result GetResults(float scoreThreshold, float iouThreshold);
  /// Resize and fetch now; convert, run and decode with GetResults(0.2, 0.3) on a worker.
  std::future<Result> InvokeAsync(const RenderTexture& texture);
  std::vector<Result> NonMaxSuppression(std::span<const Result> candidates, float iouThreshold) const {
    return blazepose::NonMaxSuppression(candidates, iouThreshold, MAX_POSE_NUM);
  }

  void PrepareInput(const RenderTexture& texture);
  /// After PrepareInput: tensor, inference and decoding (its own buffers; one thread at a time).
  Result RunPrepared(float scoreThreshold);

  int KeypointsCount() const { return keypointsCount_; }
  const std::vector<geometry::SsdAnchor>& anchors() const { return anchors_; }
  /// Raw outputs of the last run: 2254 x (4 + 2K) box values and 2254 score logits.
  std::span<const float> output0() const { return output0_; }
  std::span<const float> output1() const { return output1_; }
  /// The candidates of the last decode, best first.
  const std::vector<Result>& results() const { return results_; }

 private:
  int keypointsCount_ = 0;
  std::vector<geometry::SsdAnchor> anchors_;
  std::vector<float> output0_;
  std::vector<float> output1_;
  std::vector<Result> results_;
};

}  // namespace pp::vision::blazepose
