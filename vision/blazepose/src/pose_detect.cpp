/*
 * Finds the most likely person in a picture with an anchor-based model. The picture is resized
 * into input0, Run copies the raw outputs into buffers of this object, and GetResults decodes
 * those against the anchors made in the constructor. The worker path splits this in two:
 * PrepareInput must finish before RunPrepared reads the fetched pixels. Both paths share the same
 * buffers, so runs must not overlap.
 */
#include "pp/vision/blazepose/pose_detect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "pp/vision/geometry/rect_transformation.h"

namespace pp::vision::blazepose {

PoseDetectResult DecodePoseDetections(std::span<const float> boxes, std::span<const float> scores,
                                      std::span<const geometry::SsdAnchor> anchors, int keypointsCount,
                                      int inputWidth, int inputHeight, float scoreThreshold,
                                      std::vector<PoseDetectResult>& results) {
  const size_t stride = 4 + 2 * static_cast<size_t>(keypointsCount);
  // A negative count would wrap in `stride`, but it is tested first here, before `stride` is used.
  if (keypointsCount < 0 || inputWidth <= 0 || inputHeight <= 0 || scores.size() < anchors.size() ||
      boxes.size() < anchors.size() * stride)
    throw std::invalid_argument("DecodePoseDetections: outputs do not cover the anchors");
  results.clear();
  const float w = static_cast<float>(inputWidth);
  const float h = static_cast<float>(inputHeight);
  for (size_t i = 0; i < anchors.size(); ++i) {
    // The sigmoid maps logit 0 to 0.5; a threshold of 0.7 needs a logit of about 0.85.
    const float score = 1.0f / (1.0f + std::exp(-scores[i]));
    if (!(score >= scoreThreshold)) continue;  // also drops NaN logits
    const float* row = boxes.data() + i * stride;
    // Anchors are stored as 0..1, the model's offsets in pixels, so both are added in pixels and
    // then normalised.
    const float ax = anchors[i].x * w;
    const float ay = anchors[i].y * h;
    PoseDetectResult r;
    r.score = score;
    const float bw = row[2] / w;
    const float bh = row[3] / h;
    // With w = 224, an anchor at 0.5 (112 px), offset 11.2 and width 44.8 give centre 0.55, width
    // 0.2 and left edge 0.45.
    r.rect = {(row[0] + ax) / w - bw / 2.0f, (row[1] + ay) / h - bh / 2.0f, bw, bh};
    r.keypoints.resize(static_cast<size_t>(keypointsCount));
    for (int k = 0; k < keypointsCount; ++k) r.keypoints[k] = {(row[4 + 2 * k] + ax) / w, (row[5 + 2 * k] + ay) / h};
    results.push_back(std::move(r));
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const PoseDetectResult& a, const PoseDetectResult& b) { return a.score > b.score; });
  return results.empty() ? PoseDetectResult::Negative() : results.front();
}

std::vector<PoseDetectResult> NonMaxSuppression(std::span<const PoseDetectResult> results, float iouThreshold,
                                                size_t maxCount) {
  // Sorting pointers leaves the caller's span untouched and copies only the candidates that are
  // kept.
  std::vector<const PoseDetectResult*> order;
  order.reserve(results.size());
  for (const auto& r : results) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->score > b->score; });
  std::vector<PoseDetectResult> kept;
  for (const auto* candidate : order) {
    if (kept.size() >= maxCount) break;
    // Compares with kept boxes only: a candidate that overlaps just a rejected one survives. An
    // IoU equal to the threshold already counts as overlap.
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const PoseDetectResult& k) {
      return geometry::RectExtension::IntersectionOverUnion(k.rect, candidate->rect) >= iouThreshold;
    });
    if (!overlaps) kept.push_back(*candidate);
  }
  return kept;
}

PoseDetect::PoseDetect(const std::string& modelPath, int threads, std::shared_ptr<tflite::ThreadPool> pool)
    : BaseImagePredictor<float>(modelPath, true, threads, std::move(pool)) {
  if (channels != 3) throw tflite::ModelError("PoseDetect: input 0 must have 3 channels");
  if (interpreter->outputCount() < 2) throw tflite::ModelError("PoseDetect: the model needs two outputs");
  const tflite::Tensor& boxes = interpreter->Output(0);
  const tflite::Tensor& scores = interpreter->Output(1);
  const auto& bs = boxes.shape();
  if (boxes.type() != tflite::TensorType::Float32 || bs.size() != 3 || bs[0] != 1 || bs[1] != ANCHOR_LENGTH ||
      bs[2] < 4 || bs[2] % 2 != 0)
    throw tflite::ModelError("PoseDetect: output 0 is not [1, 2254, 4 + 2 * keypoints] float32");
  if (scores.type() != tflite::TensorType::Float32 || scores.shape() != std::vector<int>{1, ANCHOR_LENGTH, 1})
    throw tflite::ModelError("PoseDetect: output 1 is not [1, 2254, 1] float32");
  // A row of 12 values means (12 - 4) / 2 = 4 keypoints.
  keypointsCount_ = (bs[2] - 4) / 2;
  anchors_ = geometry::SsdAnchorsCalculator::Generate(geometry::SsdAnchorsCalculator::PersonDetectorOptions(width, height));
  // Decoding pairs output row i with anchor i, so a different count would leave rows and anchors
  // mismatched.
  if (anchors_.size() != static_cast<size_t>(ANCHOR_LENGTH))
    throw tflite::ModelError("PoseDetect: input " + std::to_string(width) + " x " + std::to_string(height) +
                             " gives " + std::to_string(anchors_.size()) + " anchors, not 2254");
  // Sized from the shape checked above; Run takes its memcpy lengths from these buffers.
  output0_.resize(static_cast<size_t>(ANCHOR_LENGTH) * bs[2]);
  output1_.resize(ANCHOR_LENGTH);
  results_.reserve(MAX_POSE_NUM);
}

void PoseDetect::FillInput(const Image& image) {
  ToTensor(image, input0);
  SetInput0();
}

// Needs a filled input. The copies let GetResults decode one run again with another threshold
// without a new inference.
void PoseDetect::Run() {
  interpreter->Invoke();
  const auto boxes = interpreter->Output(0).As<float>();
  const auto scores = interpreter->Output(1).As<float>();
  std::memcpy(output0_.data(), boxes.data(), output0_.size() * sizeof(float));
  std::memcpy(output1_.data(), scores.data(), output1_.size() * sizeof(float));
}

void PoseDetect::Invoke(const RenderTexture& texture) { Invoke(texture.image()); }

void PoseDetect::Invoke(const Image& image) {
  FillInput(image);
  Run();
}

// Each call overwrites results_, so references taken from results() do not keep the earlier
// candidates.
PoseDetect::Result PoseDetect::GetResults(float scoreThreshold, float /*iouThreshold*/) {
  return DecodePoseDetections(output0_, output1_, anchors_, keypointsCount_, width, height, scoreThreshold, results_);
}

void PoseDetect::PrepareInput(const RenderTexture& texture) {
  // Frame loop: the resize and the pixel copy the worker will read.
  tex2tensor->FetchToTexture2D(*resizer->Resize(texture.image(), resizeOptions, sourceWrap));
}

// Reads the pixels PrepareInput left in tex2tensor; another PrepareInput before this ends would
// change them under the conversion.
PoseDetect::Result PoseDetect::RunPrepared(float scoreThreshold) {
  TextureToTensor::ConvertPixels(tex2tensor->texture(), input0);
  SetInput0();
  Run();
  return GetResults(scoreThreshold, 0.3f);
}

// The texture is read before the task starts, so the caller may reuse it after return. The lambda
// holds a plain `this`, so the detector must outlive the task.
std::future<PoseDetect::Result> PoseDetect::InvokeAsync(const RenderTexture& texture) {
  PrepareInput(texture);
  return std::async(std::launch::async, [this] { return RunPrepared(kAsyncScoreThreshold); });
}

}  // namespace pp::vision::blazepose
