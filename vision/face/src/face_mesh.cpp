/*
 * Runs the landmark model on a rotated crop around one face and maps the landmarks back into the
 * picture. FillInput derives the crop matrix from the face's box and roll, Run copies the model's
 * outputs, and GetResult applies the inverse of that matrix. The matrix and the crop side are
 * members shared by these steps, so GetResult belongs to the face of the latest FillInput and
 * needs a Run in between. BoxOfLandmarks closes the loop by turning landmarks into a box that can
 * seed the next crop.
 */
#include "pp/vision/face/face_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "pp/vision/geometry/rect_transformation.h"

namespace pp::vision::face {

namespace {
constexpr size_t kLandmarkValues = FaceMesh::KEYPOINT_COUNT * 3;
}

FaceMesh::FaceMesh(const std::string& modelPath) : BaseImagePredictor<float>(modelPath, true) {
  if (channels != 3) throw tflite::ModelError("FaceMesh: input 0 must have 3 channels");
  if (interpreter->outputCount() < 2) throw tflite::ModelError("FaceMesh: the model needs two outputs");
  const tflite::Tensor& landmarks = interpreter->Output(0);
  const tflite::Tensor& score = interpreter->Output(1);
  // Only the element count is compared, since exporters may wrap the 1404 values in different
  // dimensions.
  if (landmarks.type() != tflite::TensorType::Float32 || landmarks.elementCount() != kLandmarkValues)
    throw tflite::ModelError("FaceMesh: output 0 is not 468 x 3 float32 landmarks");
  if (score.type() != tflite::TensorType::Float32 || score.elementCount() != 1)
    throw tflite::ModelError("FaceMesh: output 1 is not one float32 score");
  output0_.resize(kLandmarkValues);
}

void FaceMesh::Invoke(const RenderTexture& /*texture*/) {
  throw std::logic_error("Use Invoke(Texture inputTex, FaceDetect.Result palm)");
}

float FaceMesh::CalcFaceRotation(const FaceDetectResult& face) {
  const Vec2 r = face.rightEye(), l = face.leftEye();
  // The roll is 0 when keypoint 0 lies level with keypoint 1 and to its right. With y down,
  // keypoint 0 being 0.1 further right and 0.1 lower gives -45 degrees.
  return -std::atan2(r.y - l.y, r.x - l.x);
}

void FaceMesh::Invoke(const RenderTexture& texture, const FaceDetectResult& face) {
  FillInput(texture, face);
  Run();
}

void FaceMesh::FillInput(const RenderTexture& texture, const FaceDetectResult& face) {
  const float roll = CalcFaceRotation(face);
  geometry::RectTransformationCalculator::Options o;
  o.rect = face.rect;
  o.rotationDegree = roll * 57.29578f;
  o.shift = FaceShift;
  o.scale = FaceScale;
  o.cameraRotationDegree = -resizeOptions.rotationDegree;
  o.mirrorHorizontal = resizeOptions.mirrorHorizontal;
  o.mirrorVertiacal = resizeOptions.mirrorVertical;
  cropMatrix_ = geometry::RectTransformationCalculator::CalcMatrix(o);
  // Picture units covered by the crop: a box 0.25 wide with scale 1.6 gives 0.4. The absolute
  // value keeps a negative scale from reversing the depth sign.
  cropSide_ = std::abs(face.rect.width * FaceScale.x);
  const Vec4 placement = TextureResizer::GetTextureST(texture.image(), resizeOptions);
  const RenderTexturePtr& crop =
      resizer->Resize(texture.image(), width, height, true, cropMatrix_, placement, sourceWrap);
  ToTensor(*crop, input0, false);
  SetInput0();
}

void FaceMesh::Run() {
  interpreter->Invoke();
  const auto lm = interpreter->Output(0).As<float>();
  std::memcpy(output0_.data(), lm.data(), kLandmarkValues * sizeof(float));
  output1_ = interpreter->Output(1).As<float>()[0];
}

FaceMesh::Result& FaceMesh::GetResult() {
  const Mat4 inverse = cropMatrix_.Inverse();
  result_.score = output1_;
  for (size_t i = 0; i < static_cast<size_t>(KEYPOINT_COUNT); ++i) {
    // Crop pixels run downwards but the matrix works with y up, hence the flip: pixel (48, 48)
    // becomes (0.25, 0.75).
    const Vec3 p{output0_[3 * i] / kModelSide, 1.0f - output0_[3 * i + 1] / kModelSide, output0_[3 * i + 2] / kModelSide};
    Vec3 q = inverse.MultiplyPoint3x4(p);
    // The matrix's own z is replaced. A model z of -19.2 is -0.1 of the crop side, and with a crop
    // side of 0.4 it becomes -0.04.
    q.z = p.z * cropSide_;  // same unit as x: the crop's side in picture units
    result_.keypoints[i] = q;
  }
  return result_;
}

FaceDetectResult FaceMesh::LandmarkToDetection(Result& landmarks) {
  // The flip changes the caller's landmarks, so a second call on the same result would turn them
  // back.
  for (Vec3& p : landmarks.keypoints) p.y = 1.0f - p.y;
  return BoxOfLandmarks(landmarks);
}

FaceDetectResult FaceMesh::BoxOfLandmarks(const Result& landmarks) {
  float minX = std::numeric_limits<float>::max(), minY = minX;
  // lowest() is the most negative float; min() would be the smallest positive one and would hide
  // negative coordinates.
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (const Vec3& p : landmarks.keypoints) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const Vec2 c{(minX + maxX) / 2.0f, (minY + maxY) / 2.0f};
  const float s = std::min(maxX - minX, maxY - minY);
  FaceDetectResult r;
  r.score = landmarks.score;
  r.rect = {c.x - s / 2.0f, c.y - s / 2.0f, s, s};
  // The order matters: CalcFaceRotation reads the first entry as rightEye and the second as
  // leftEye, so swapping them would turn the next crop by 180 degrees.
  r.keypoints = {{landmarks.keypoints[263].x, landmarks.keypoints[263].y},
                 {landmarks.keypoints[33].x, landmarks.keypoints[33].y}};
  return r;
}

}  // namespace pp::vision::face
