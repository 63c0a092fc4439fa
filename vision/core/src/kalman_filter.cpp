/*
 * Runs arrays of keypoints or vectors through per-element filters that keep their state between
 * calls. Element i goes to filter i, so callers must keep the same order from frame to frame.
 * Keypoints are converted to Vec3, filtered and converted back; Vec4 data uses a separate filter
 * list, so the two streams don't affect each other.
 */
#include "pp/vision/kalman_filter.h"

namespace pp::vision {

// Only the length of data matters: its values are not fed to the new filters.
void QVRKalmanFilterCalculator::initList(std::span<const Vec4> data) { kalmanVectors.assign(data.size(), {}); }
void QVRKalmanFilterCalculator::initList3(std::span<const Vec3> data) { kalmanv3s.assign(data.size(), {}); }

std::vector<Vec3> QVRKalmanFilterCalculator::MoveNetResultsToV3s(std::span<const KeypointResult> results) {
  std::vector<Vec3> out;
  out.reserve(results.size());
  for (const auto& r : results) out.push_back(MoveNetResultToV3(r));
  return out;
}

std::vector<KeypointResult> QVRKalmanFilterCalculator::Vector3sToMoveNetResults(std::span<const Vec3> v) {
  std::vector<KeypointResult> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(V3ToMoveNetResult(e));
  return out;
}

std::vector<KeypointResult> QVRKalmanFilterCalculator::FilteredResultForNewFrameData(
    std::span<const KeypointResult> results) {
  // A changed count replaces every filter, so smoothing starts afresh for all elements, not just
  // the added ones.
  if (kalmanv3s.size() != results.size()) kalmanv3s.assign(results.size(), {});
  std::vector<KeypointResult> out(results.size());
  for (size_t i = 0; i < results.size(); ++i) out[i] = V3ToMoveNetResult(kalmanv3s[i].Update(MoveNetResultToV3(results[i])));
  return out;
}

std::vector<Vec4> QVRKalmanFilterCalculator::ResultForData(std::span<const Vec4> data) {
  if (kalmanVectors.size() != data.size()) kalmanVectors.assign(data.size(), {});
  std::vector<Vec4> out(data.size());
  for (size_t i = 0; i < data.size(); ++i) out[i] = kalmanVectors[i].Update(data[i]);
  return out;
}

}  // namespace pp::vision
