// The body-part lookup games use: QVRMoveNetBodyData::BodyPartPosition(part).
//
// Left and right in QVRBodyPart name the side of the picture as the child sees it in the
// mirrored camera view, so each is read from the model's opposite-side keypoint.
#pragma once

#include <array>
#include <memory>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/vision/movenet_output.h"

namespace pp::vision {

enum class QVRBodyPart : int32_t {
  Nose = 0,
  LeftHand = 1,
  RightHand = 2,
  LeftShoulder = 3,
  RightShoulder = 4,
  LeftElbow = 5,
  RightElbow = 6,
  LeftHip = 7,
  RightHip = 8,
  LeftKnee = 9,
  RightKnee = 10,
  LeftFoot = 11,
  RightFoot = 12,
};

inline constexpr int kBodyPartCount = 13;

inline constexpr std::array<const char*, kBodyPartCount> kBodyPartNames = {
    "Nose",    "LeftHand", "RightHand", "LeftShoulder", "RightShoulder", "LeftElbow", "RightElbow",
    "LeftHip", "RightHip", "LeftKnee",  "RightKnee",    "LeftFoot",      "RightFoot"};

/// Published joint positions, indexed by QVRBodyPart (world units, plane of the camera view).
using BodyJoints = std::array<Vec2, kBodyPartCount>;

/// The MoveNet keypoint each body part is read from.
inline constexpr std::array<MoveNetPart, kBodyPartCount> kBodyPartKeypoints = {
    MoveNetPart::NOSE,          MoveNetPart::RIGHT_WRIST, MoveNetPart::LEFT_WRIST, MoveNetPart::RIGHT_SHOULDER,
    MoveNetPart::LEFT_SHOULDER, MoveNetPart::RIGHT_ELBOW, MoveNetPart::LEFT_ELBOW, MoveNetPart::RIGHT_HIP,
    MoveNetPart::LEFT_HIP,      MoveNetPart::RIGHT_KNEE,  MoveNetPart::LEFT_KNEE,  MoveNetPart::RIGHT_ANKLE,
    MoveNetPart::LEFT_ANKLE,
};

/// Single instance: the first one created becomes `instance`; a later one keeps its own
/// zero joints and never replaces it.
class QVRMoveNetBodyData : public Behaviour {
 public:
  static QVRMoveNetBodyData* instance() { return instance_.get(); }
  /// `instance`'s joint; (0, 0) when there is no instance.
  static Vec2 BodyPartPosition(QVRBodyPart part);

  /// The driver's array once it exists (shared, not a copy); 13 zero points before.
  std::shared_ptr<BodyJoints> bodyJoints;

  void OnSetUp() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  static inline Ref<QVRMoveNetBodyData> instance_;
};

}  // namespace pp::vision
