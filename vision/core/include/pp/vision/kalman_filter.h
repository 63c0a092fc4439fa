// Scalar-gain Kalman smoothing of keypoints. One filter per keypoint; the gain is shared by
// the components of the vector. With the defaults the gain is 0.990 on the first update, then
// 0.498, 0.332, ..., 0.0343 on the 30th, settling near 0.00995.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "pp/math/vec.h"
#include "pp/vision/keypoint.h"

namespace pp::vision {

template <class V>
class KalmanFilterVector {
 public:
  static constexpr float DEFAULT_Q = 0.000001f;
  static constexpr float DEFAULT_R = 0.01f;
  static constexpr float DEFAULT_P = 1.0f;

  KalmanFilterVector() = default;
  KalmanFilterVector(float aQ, float aR) : q(aQ), r(aR) {}

  /// Folds one measurement in and returns the new estimate.
  V Update(V measurement, std::optional<float> newQ = std::nullopt, std::optional<float> newR = std::nullopt) {
    if (newQ && *newQ != q) q = *newQ;
    if (newR && *newR != r) r = *newR;
    k = (p + q) / (p + q + r);
    p = r * (p + q) / (p + q + r);
    x = x + (measurement - x) * k;
    return x;
  }

  float q = DEFAULT_Q;  // process noise
  float r = DEFAULT_R;  // measurement noise
  float p = DEFAULT_P;  // estimate variance
  V x{};                // estimate
  float k = 0.0f;       // last gain
};

using KalmanFilterVector3 = KalmanFilterVector<Vec3>;
using KalmanFilterVector4 = KalmanFilterVector<Vec4>;

class QVRKalmanFilterCalculator {
 public:
  /// Each keypoint filtered as the vector (x, y, confidence). A new input length rebuilds the
  /// filters (estimates back to zero).
  std::vector<KeypointResult> FilteredResultForNewFrameData(std::span<const KeypointResult> results);
  /// Each element filtered as a four-vector (landmark x, y, z, visibility).
  std::vector<Vec4> ResultForData(std::span<const Vec4> data);

  void initList(std::span<const Vec4> data);
  void initList3(std::span<const Vec3> data);

  static std::vector<Vec3> MoveNetResultsToV3s(std::span<const KeypointResult> results);
  static std::vector<KeypointResult> Vector3sToMoveNetResults(std::span<const Vec3> v);
  static Vec3 MoveNetResultToV3(const KeypointResult& r) { return {r.x, r.y, r.confidence}; }
  static KeypointResult V3ToMoveNetResult(Vec3 v) { return {v.x, v.y, v.z}; }

  std::vector<KalmanFilterVector4> kalmanVectors;
  std::vector<KalmanFilterVector3> kalmanv3s;
};

}  // namespace pp::vision
