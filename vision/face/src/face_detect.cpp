/*
 * Turns a picture into a short list of face boxes with keypoints. The constructor checks the
 * model's tensor shapes and generates one anchor per output row; FillInput and Run then take a
 * frame through the model and copy both outputs into members. GetResults decodes those copies
 * against the anchors and suppresses overlaps, so it can be called again with other thresholds
 * without another run. Decoding and suppression are free functions that work on plain arrays and
 * need no model.
 */
#include "pp/vision/face/face_detect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "pp/vision/geometry/rect_transformation.h"

namespace pp::vision::face {

void DecodeFaceDetections(std::span<const float> boxes, std::span<const float> scores,
                          std::span<const geometry::SsdAnchor> anchors, int keypointCount, int inputWidth,
                          int inputHeight, float scoreThreshold, std::vector<FaceDetectResult>& results) {
  // Six keypoints give 4 + 12 = 16 floats per row. The clamp keeps a negative count from wrapping
  // to a huge size_t before the check below rejects it.
  const size_t stride = 4 + 2 * static_cast<size_t>(std::max(keypointCount, 0));
  if (keypointCount < 0 || inputWidth <= 0 || inputHeight <= 0 || scores.size() < anchors.size() ||
      boxes.size() < anchors.size() * stride)
    throw std::invalid_argument("DecodeFaceDetections: outputs do not cover the anchors");
  results.clear();
  const float w = static_cast<float>(inputWidth);
  const float h = static_cast<float>(inputHeight);
  for (size_t i = 0; i < anchors.size(); ++i) {
    // Sigmoid: a logit of 0 gives 0.5, and a threshold of 0.7 corresponds to a logit of about
    // 0.85.
    const float score = 1.0f / (1.0f + std::exp(-scores[i]));
    if (!(score >= scoreThreshold)) continue;  // also drops NaN logits
    const float* row = boxes.data() + i * stride;
    // Anchor centres are normalised while the row's offsets are in input pixels, so the centre is
    // scaled up first and the sum scaled back. With w = 128, anchor x 0.5 and row[0] = 6.4, cx is
    // (6.4 + 64) / 128 = 0.55; a width of 32 becomes 0.25, so the box starts at x = 0.425.
    const float ax = anchors[i].x * w;
    const float ay = anchors[i].y * h;
    FaceDetectResult r;
    r.score = score;
    const float cx = (row[0] + ax) / w, cy = (row[1] + ay) / h;
    const float bw = row[2] / w, bh = row[3] / h;
    r.rect = {cx - bw / 2.0f, cy - bh / 2.0f, bw, bh};
    r.keypoints.resize(static_cast<size_t>(keypointCount));
    for (int k = 0; k < keypointCount; ++k)
      r.keypoints[static_cast<size_t>(k)] = {(row[4 + 2 * k] + ax) / w, (row[5 + 2 * k] + ay) / h};
    results.push_back(std::move(r));
  }
}

void SuppressFaces(std::span<const FaceDetectResult> candidates, float iouThreshold, size_t maxCount,
                   std::vector<FaceDetectResult>& kept) {
  kept.clear();
  // Sorting pointers avoids moving results with their keypoint vectors. `candidates` must not view
  // `kept`, which has already been cleared here.
  std::vector<const FaceDetectResult*> order;
  order.reserve(candidates.size());
  for (const auto& c : candidates) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->score > b->score; });
  for (const auto* c : order) {
    if (kept.size() >= maxCount) break;
    // Only kept boxes suppress others. If B overlaps A, and C overlaps B but not A, then with
    // scores A > B > C, B is dropped and C is kept.
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const FaceDetectResult& k) {
      return geometry::RectExtension::IntersectionOverUnion(k.rect, c->rect) >= iouThreshold;
    });
    if (!overlaps) kept.push_back(*c);
  }
}

geometry::SsdAnchorsCalculator::Options FaceDetect::AnchorOptions(int width, int height) {
  geometry::SsdAnchorsCalculator::Options o;
  o.inputSizeWidth = width;
  o.inputSizeHeight = height;
  o.minScale = 0.1484375f;
  o.maxScale = 0.75f;
  o.anchorOffsetX = 0.5f;
  o.anchorOffsetY = 0.5f;
  o.numLayers = 4;
  // On a 128 x 128 input, stride 8 gives 16 x 16 cells and stride 16 gives 8 x 8. Two anchors per
  // cell and layer make 256 * 2 + 64 * 6 = 896.
  o.strides = {8, 16, 16, 16};
  o.aspectRatios = {1.0f};
  o.reduceBoxesInLowestLayer = false;
  o.interpolatedScaleAspectRatio = 1.0f;
  o.fixedAnchorSize = true;
  return o;
}

FaceDetect::FaceDetect(const std::string& modelPath) : BaseImagePredictor<float>(modelPath, true) {
  if (channels != 3) throw tflite::ModelError("FaceDetect: input 0 must have 3 channels");
  if (interpreter->outputCount() < 2) throw tflite::ModelError("FaceDetect: the model needs two outputs");
  const tflite::Tensor& boxes = interpreter->Output(0);
  const tflite::Tensor& scores = interpreter->Output(1);
  const std::vector<int> boxShape{1, ANCHOR_LENGTH, 4 + 2 * KEY_POINT_SIZE};
  if (boxes.type() != tflite::TensorType::Float32 || boxes.shape() != boxShape)
    throw tflite::ModelError("FaceDetect: output 0 is not [1, 896, 16] float32");
  if (scores.type() != tflite::TensorType::Float32 || scores.shape() != std::vector<int>{1, ANCHOR_LENGTH, 1})
    throw tflite::ModelError("FaceDetect: output 1 is not [1, 896, 1] float32");
  // Decoding pairs output row i with anchor i, so the count must match exactly; a model with
  // another input size is refused here rather than decoded against the wrong anchors.
  anchors_ = geometry::SsdAnchorsCalculator::Generate(AnchorOptions(width, height));
  if (anchors_.size() != static_cast<size_t>(ANCHOR_LENGTH))
    throw tflite::ModelError("FaceDetect: input " + std::to_string(width) + " x " + std::to_string(height) +
                             " gives " + std::to_string(anchors_.size()) + " anchors, not 896");
  output0_.resize(static_cast<size_t>(ANCHOR_LENGTH) * (4 + 2 * KEY_POINT_SIZE));
  output1_.resize(ANCHOR_LENGTH);
  filterdResults_.reserve(MAX_FACE_NUM);
}

void FaceDetect::Invoke(const RenderTexture& texture) {
  FillInput(texture);
  Run();
}

void FaceDetect::FillInput(const RenderTexture& texture) {
  // The detector was trained on pixels scaled to -1..1.
  ToTensor(texture.image(), input0, 127.5f, 1.0f / 127.5f);
  SetInput0();
}

void FaceDetect::Run() {
  interpreter->Invoke();
  const auto boxes = interpreter->Output(0).As<float>();
  const auto scores = interpreter->Output(1).As<float>();
  // The byte counts come from the members' sizes, which the constructor's shape checks tie to the
  // tensors.
  std::memcpy(output0_.data(), boxes.data(), output0_.size() * sizeof(float));
  std::memcpy(output1_.data(), scores.data(), output1_.size() * sizeof(float));
}

const std::vector<FaceDetect::Result>& FaceDetect::GetResults(float scoreThreshold, float iouThreshold) {
  DecodeFaceDetections(output0_, output1_, anchors_, KEY_POINT_SIZE, width, height, scoreThreshold, results_);
  // The kept list is in descending score order, so its front is the best face.
  SuppressFaces(results_, iouThreshold, MAX_FACE_NUM, filterdResults_);
  return filterdResults_;
}

}  // namespace pp::vision::face
