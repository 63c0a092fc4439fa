// MoveNet single pose: an 8-bit image predictor that decodes 17 keypoints.
//
// Input: tensor 0, [1, S, S, 3] uint8 raw RGB 0..255 (S from the model file, 192 for the
//   lightning model): the frame cropped to a square (Fill) and resized, row 0 at the top.
// Output: tensor 0, [1, 1, 17, 3] float32, rows (y, x, score) in 0..1 of the model input.
#pragma once

#include <array>
#include <future>
#include <string>
#include <vector>

#include "pp/vision/base_image_predictor.h"
#include "pp/vision/movenet_model.h"
#include "pp/vision/movenet_output.h"

namespace pp::vision {

class MoveNet final : public BaseImagePredictor<int8_t>, public MoveNetModel {
 public:
  using Part = MoveNetPart;
  using Result = KeypointResult;
  static constexpr const auto& Connections = kMoveNetConnections;

  /// Asks for the GPU delegate (none on this platform: the runner says so once and uses one
  /// CPU thread). Throws when the file is missing or its tensors are not MoveNet's.
  explicit MoveNet(const std::string& modelPath);

  void Invoke(const RenderTexture& texture) override;
  /// The decoding of the last Invoke (17 results, overwritten by the next one).
  std::span<const KeypointResult> GetResults() const override;
  /// Resize and fetch now, then convert, run and decode on a worker thread into a new array.
  std::future<std::vector<KeypointResult>> InvokeAsync(const RenderTexture& texture);

  void PrepareInput(const RenderTexture& texture) override;
  void RunPrepared(std::span<KeypointResult> out) override;
  /// The material of the whole square (what the camera view shows), also while cropping.
  const ResizeMaterial& transformMat() const override;
  void SetCrop(std::optional<InputCrop> crop) override { crop_ = crop; }

  /// Raw output tensor 0 of the last run: 17 rows of (y, x, score).
  const std::array<float, kMoveNetKeypointCount * 3>& outputs0() const { return outputs0_; }

 private:
  void Run();
  /// Resizes `texture` into the model input: the whole square, or the crop.
  void Resize(const Image& texture);
  /// Keypoints of the cropped input back into the whole square's coordinates.
  static void Uncrop(const std::optional<InputCrop>& crop, std::span<KeypointResult> out);
  std::optional<InputCrop> crop_;      // frame loop
  std::optional<InputCrop> taskCrop_;  // the crop of the prepared input (read by RunPrepared)
  ResizeMaterial viewMaterial_;
  std::array<float, kMoveNetKeypointCount * 3> outputs0_{};
  mutable std::array<KeypointResult, kMoveNetKeypointCount> results_{};
};

}  // namespace pp::vision
