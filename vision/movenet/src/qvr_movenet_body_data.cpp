/*
 * Answers body-part lookups from the first registered instance, whose joint array is the driver's
 * own once the driver has made one.
 */
#include "pp/vision/qvr_movenet_body_data.h"

#include "pp/core/log.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::vision {

Vec2 QVRMoveNetBodyData::BodyPartPosition(QVRBodyPart part) {
  const auto* self = instance();
  const int i = static_cast<int>(part);
  if (!self || !self->bodyJoints || i < 0 || i >= kBodyPartCount) {
    if (!self) log::Warning("QVRMoveNetBodyData: no instance");
    return {};
  }
  return (*self->bodyJoints)[static_cast<size_t>(i)];
}

void QVRMoveNetBodyData::OnSetUp() {
  if (!instance_) instance_.Reset(this);
  bodyJoints = std::make_shared<BodyJoints>();
}

void QVRMoveNetBodyData::OnUpdate() {
  // Taken again on each update because the driver creates a new array when it starts.
  if (MoveNetSinglePoseSample::bodyJoints) bodyJoints = MoveNetSinglePoseSample::bodyJoints;
}

void QVRMoveNetBodyData::OnTearDown() {
  // Tearing down a later instance leaves the registered one in place.
  if (instance_.get() == this) instance_.Reset();
}

}  // namespace pp::vision
