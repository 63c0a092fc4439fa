/*
 * Answers joint position and confidence queries from the MoveNet results, preferring the
 * QVRMoveNetBodyData instance and falling back to the shared bodyJoints array.
 */
#include "pp/tracking/body_positions.h"

#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::tracking {

using vision::MoveNetSinglePoseSample;
using vision::QVRMoveNetBodyData;

bool BodyPositions::Exist() { return MoveNetSinglePoseSample::bodyJoints != nullptr; }

// An index out of range gives a zero vector, as does a null joint array when there is no instance;
// Exist() tells the latter case apart.
Vec2 BodyPositions::Get(QVRBodyPart part) {
  const int i = static_cast<int>(part);
  if (i < 0 || i >= vision::kBodyPartCount) return {};
  if (QVRMoveNetBodyData::instance()) return QVRMoveNetBodyData::BodyPartPosition(part);
  const auto& joints = MoveNetSinglePoseSample::bodyJoints;
  return joints ? (*joints)[static_cast<size_t>(i)] : Vec2{};
}

float BodyPositions::LegConfidence() { return MoveNetSinglePoseSample::legConfidenceScore; }
float BodyPositions::LeftKneeConfidence() { return MoveNetSinglePoseSample::leftKneeConfidenceScore; }
float BodyPositions::RightKneeConfidence() { return MoveNetSinglePoseSample::rightKneeConfidenceScore; }

}  // namespace pp::tracking
