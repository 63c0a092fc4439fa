/*
 * Turns a body region into a rotated square crop, runs the landmark model on it and maps the
 * results back to the pose square. MakePoseCrop builds one matrix for both directions: FillInput
 * samples the frame through it and Decode goes back through its inverse, so both need the same
 * crop. RegionFromLandmarks closes the loop by deriving a region from decoded landmarks, from
 * which the next crop can be made. Input, outputs and crop texture are member state that belongs
 * to the latest run.
 */
#include "pp/vision/blazepose/pose_landmark.h"

#include <cmath>

namespace pp::vision::blazepose {
namespace {

constexpr float kCropScale = 1.5f;
constexpr float kRadToDeg = 57.29578f;
constexpr double kPi = 3.14159265358979323846;

float Sigmoid(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// Target rows flipped: the resize target is y up, the model reads row 0 as the top.
const Mat4 kFlipRows = Mat4::Translate({0.0f, 1.0f, 0.0f}) * Mat4::Scale({1.0f, -1.0f, 1.0f});

}  // namespace

// Matches the exact, case-sensitive text from PoseModelName, so the two stay in step; a new kind
// must also join this list or it can't be parsed.
std::optional<PoseModelKind> ParsePoseModel(std::string_view name) {
  for (auto k : {PoseModelKind::Lite, PoseModelKind::Full, PoseModelKind::Heavy})
    if (name == PoseModelName(k)) return k;
  return std::nullopt;
}

const char* PoseModelName(PoseModelKind kind) {
  switch (kind) {
    case PoseModelKind::Lite: return "lite";
    case PoseModelKind::Full: return "full";
    case PoseModelKind::Heavy: return "heavy";
  }
  // Reached only by a value outside the enum, which then counts as the full model.
  return "full";
}

std::string PoseLandmarkFile(PoseModelKind kind) { return std::string("pose_landmark_") + PoseModelName(kind) + ".tflite"; }

float CropRotationDegree(Vec2 k0, Vec2 k1) {
  // The design's angle, (atan2(k0.y - k1.y, k0.x - k1.x) + pi/2) x -57.29578, is meant for crop
  // rows read bottom-up; with the upright rows here it needs half a turn more.
  const double a = (std::atan2(static_cast<double>(k0.y - k1.y), static_cast<double>(k0.x - k1.x)) + kPi / 2) * -kRadToDeg;
  // Adds the half turn, then wraps into (-180, 180]. With k1 straight above k0, atan2 gives 90, a
  // is -180 and the result 0; with k1 straight to the right, a is -270 and the result -90.
  double r = std::fmod(a + 180.0, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r <= -180.0) r += 360.0;
  return static_cast<float>(r);
}

PoseCrop MakePoseCrop(const PoseRegion& region, float cameraRotationDegree, bool mirrorHorizontal, bool mirrorVertical) {
  const Vec2 k0 = region.keypoints[0], k1 = region.keypoints[1];
  // k0 is the crop's centre and k1 sets its size and angle. Points 0.2 apart give side 0.4, which
  // the scale widens to 0.6, so k1 lands a third of the crop above the centre.
  const float side = 2.0f * std::hypot(k1.x - k0.x, k1.y - k0.y);
  PoseCrop crop;
  auto& o = crop.options;
  o.rect = {k0.x - side / 2, k0.y - side / 2, side, side};
  o.rotationDegree = CropRotationDegree(k0, k1);
  o.shift = {0.0f, 0.0f};
  o.scale = {kCropScale, kCropScale};
  o.cameraRotationDegree = cameraRotationDegree;
  o.mirrorHorizontal = mirrorHorizontal;
  o.mirrorVertiacal = mirrorVertical;
  // Coinciding keypoints give a zero side and no usable crop; identity keeps the matrix invertible
  // for ToPose.
  crop.vertTransform = side > 0 ? kFlipRows * geometry::RectTransformationCalculator::CalcMatrix(o) : Mat4::Identity();
  return crop;
}

Vec2 PoseCrop::ToModel(Vec2 p) const {
  const Vec3 t = vertTransform.MultiplyPoint3x4({p.x, 1.0f - p.y, 0.0f});  // texture space is v up
  return {t.x, 1.0f - t.y};
}

Vec2 PoseCrop::ToPose(Vec2 m) const {
  const Vec3 uv = vertTransform.Inverse().MultiplyPoint3x4({m.x, 1.0f - m.y, 0.0f});
  return {uv.x, 1.0f - uv.y};
}

PoseRegion RegionFromLandmarks(std::span<const PoseLandmarkValue, kBlazePoseLandmarks> lm, float score) {
  PoseRegion r;
  r.score = score;
  r.fromDetector = false;
  const Vec2 hips{(lm[23].x + lm[24].x) * 0.5f, (lm[23].y + lm[24].y) * 0.5f};
  // Stretches the hip-to-nose line by a fifth to reach beyond the head: hips at y 0.6 and nose at
  // 0.3 put k1 at 0.24.
  const Vec2 k1{hips.x + 1.2f * (lm[0].x - hips.x), hips.y + 1.2f * (lm[0].y - hips.y)};
  r.keypoints[0] = hips;
  r.keypoints[1] = k1;
  const float side = 2.0f * std::hypot(k1.x - hips.x, k1.y - hips.y);
  r.box = {hips.x, hips.y, side, side};
  return r;
}

PoseLandmark::PoseLandmark(const std::string& modelPath, int threads, std::shared_ptr<tflite::ThreadPool> pool)
    : BaseImagePredictor<float>(modelPath, true, threads, std::move(pool)) {
  if (channels != 3) throw tflite::ModelError("PoseLandmark: input 0 must have 3 channels");
  if (interpreter->outputCount() < 5) throw tflite::ModelError("PoseLandmark: the model needs five outputs");
  // Decode indexes these outputs through fixed offsets, so a model with another layout has to be
  // refused here.
  auto check = [&](int index, int size) {
    const tflite::Tensor& t = interpreter->Output(index);
    if (t.type() != tflite::TensorType::Float32 || t.shape() != std::vector<int>{1, size})
      throw tflite::ModelError("PoseLandmark: output " + std::to_string(index) + " is not [1, " +
                               std::to_string(size) + "] float32");
  };
  check(0, kOutputPoints * 5);
  check(1, 1);
  check(4, kOutputPoints * 3);
}

void PoseLandmark::Run() { interpreter->Invoke(); }

void PoseLandmark::Invoke(const RenderTexture& texture) {
  ToTensor(texture.image(), input0);
  SetInput0();
  Run();
}

void PoseLandmark::FillInput(const Image& frame, const PoseCrop& crop, Vec4 squareUV) {
  const RenderTexturePtr& cropped = resizer->Resize(frame, width, height, true, crop.vertTransform, squareUV, WrapMode::Border);
  ToTensor(*cropped, input0, false);
  SetInput0();
}

void PoseLandmark::Invoke(const Image& frame, const PoseCrop& crop, Vec4 squareUV, BlazePoseOutput& out) {
  FillInput(frame, crop, squareUV);
  Run();
  Decode(crop, out);
}

const Image& PoseLandmark::cropImage() const { return resizer->texture()->image(); }

// A view into the output tensor, not a copy: x and y are still in model input pixels, and
// visibility and presence are still logits.
std::span<const float> PoseLandmark::rawLandmarks() const { return interpreter->Output(0).As<float>(); }

void PoseLandmark::Decode(const PoseCrop& crop, BlazePoseOutput& out) const {
  const auto lm = interpreter->Output(0).As<float>();
  const auto world = interpreter->Output(4).As<float>();
  // Pixels of the model input (the design divides by 255; the input is 256 wide).
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Depth gets the same scale as x and y: side 0.4 widened to 0.6 over 256 pixels makes a z of 128
  // equal 0.3.
  const float zScale = crop.options.rect.width * crop.options.scale.x / w;  // crop pixels -> pose-square units
  for (size_t i = 0; i < kBlazePoseLandmarks; ++i) {
    const float* v = lm.data() + i * 5;
    // Not clamped, so a joint outside the picture keeps coordinates below 0 or above 1.
    const Vec2 p = crop.ToPose({v[0] / w, v[1] / h});
    out.landmarks[i] = {p.x, p.y, v[2] * zScale, Sigmoid(v[3]), Sigmoid(v[4])};
    out.world[i] = {world[i * 3], world[i * 3 + 1], world[i * 3 + 2]};
  }
  // Stored without Sigmoid, unlike the per-point values. hasLandmarks is set whatever this score
  // is, so callers must judge the score themselves.
  out.landmarkScore = interpreter->Output(1).As<float>()[0];
  out.hasLandmarks = true;
}

}  // namespace pp::vision::blazepose
