/*
 * Publishes the latest BlazePose joints for the other tracking classes and turns wrist heights
 * into arm progress. OnUpdate takes over the driver's joints first and then measures each wrist
 * between its calibrated low and high heights. Those heights come either from
 * SaveCurrentAsCalibratedPoints in one go or from SetCalibration after a countdown. Tracking
 * events set a shared lost flag, from which CalculateTrackingTime adds up the lost seconds.
 */
#include "pp/tracking/qvr_tracking_helper.h"

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/math/mathf.h"
#include "pp/tracking/qvr_tech_ui.h"

namespace pp::tracking {

using vision::blazepose::BlazePoseSample;

Vec3 QVRTrackingHelper::Joint(BodyPoint p) {
  // Gives the origin before the first pose, so callers that must tell the difference test
  // LatestPositions themselves.
  if (!LatestPositions) return {};
  return (*LatestPositions)[static_cast<size_t>(p)];
}

void QVRTrackingHelper::OnSetUp() {
  if (instance_ && instance_ != this) {
    world().Destroy(object());
    return;
  }
  instance_ = this;
}

void QVRTrackingHelper::OnEnable() {
  lost_ = BlazePoseSample::onTrackingLost.Subscribe([] { HasTrackingLost = true; });
  detected_ = BlazePoseSample::onTrackingDetected.Subscribe([] { HasTrackingLost = false; });
}

void QVRTrackingHelper::OnDisable() {
  // From here on HasTrackingLost keeps its last value until the component is enabled again and an
  // event arrives.
  lost_.Disconnect();
  detected_.Disconnect();
}

void QVRTrackingHelper::OnTearDown() {
  if (instance_ == this) instance_ = nullptr;
}

float QVRTrackingHelper::GetCurrentProgressBasedOnLatestData_LeftHand() const {
  if (trackingType != TrackingType::UpperBodyTracking || !LatestPositions) return 0.0f;
  // With a low of 1.0 and a high of 3.0, a wrist at 2.5 gives 0.75.
  return mathf::InverseLerp(onScreenleftHandLow, onScreenleftHandHigh, Joint(BodyPoint::RIGHT_WRIST).y);
}

float QVRTrackingHelper::GetCurrentProgressBasedOnLatestData_RightHand() const {
  if (trackingType != TrackingType::UpperBodyTracking || !LatestPositions) return 0.0f;
  return mathf::InverseLerp(onScreenrightHandLow, onScreenrightHandHigh, Joint(BodyPoint::LEFT_WRIST).y);
}

void QVRTrackingHelper::OnUpdate() {
  // Must come first, or both progress values would be measured on the previous joints.
  SetLatestJointData(BlazePoseSample::worldJoints);
  leftHandProgress = GetCurrentProgressBasedOnLatestData_LeftHand();
  rightHandProgress = GetCurrentProgressBasedOnLatestData_RightHand();
}

void QVRTrackingHelper::SaveCurrentAsCalibratedPoints() {
  onScreenleftHandHigh = Joint(BodyPoint::RIGHT_WRIST).y;
  onScreenrightHandHigh = Joint(BodyPoint::LEFT_WRIST).y;
  onScreenleftHandLow = Joint(BodyPoint::RIGHT_HIP).y;
  onScreenrightHandLow = Joint(BodyPoint::LEFT_HIP).y;
  onScreenleftShoulderCalibrated = Joint(BodyPoint::RIGHT_SHOULDER).y;
  onScreenrightShoulderCalibrated = Joint(BodyPoint::LEFT_SHOULDER).y;
}

void QVRTrackingHelper::SetCalibration(const std::string& val) {
  if (trackingType != TrackingType::UpperBodyTracking) return;
  // Checked before the routine starts, which lets the countdown treat whatever is not "Low" as
  // "High".
  if (val != "Low" && val != "High") return;
  StartRoutine("SetCalibration", CalibrationCountdown(val));
}

// The name is taken by value because the routine outlives the call that started it and a reference
// could dangle after the first wait.
Routine QVRTrackingHelper::CalibrationCountdown(std::string which) {
  auto say = [](const std::string& text) {
    if (QVRTechUI* ui = QVRTechUI::Instance()) ui->SetCalibratingText(text);
  };
  for (int s = 5; s >= 1; --s) {
    say("Calibrating " + which + " in " + std::to_string(s) + " seconds ...");
    co_await Seconds(1.0);
  }
  say(which + " Positions are calibrated !");
  // The joints are read after the countdown, so the pose at its end counts, not the one at the
  // call.
  if (which == "Low") {
    onScreenleftHandLow = Joint(BodyPoint::RIGHT_WRIST).y;
    onScreenrightHandLow = Joint(BodyPoint::LEFT_WRIST).y;
  } else {
    onScreenleftHandHigh = Joint(BodyPoint::RIGHT_WRIST).y;
    onScreenrightHandHigh = Joint(BodyPoint::LEFT_WRIST).y;
  }
  co_await Seconds(1.0);
}

// QVRTechUI calls this every frame. Lost time is added on top of, not instead of, tracking time,
// so it is a part of the total; stopping the capture resets both.
void QVRTrackingHelper::CalculateTrackingTime() {
  if (HasCaptureStarted) {
    const float dt = world().time().deltaTime();
    trackingTime += dt;
    if (HasTrackingLost) trackingLostTime += dt;
  } else {
    trackingTime = 0.0f;
    trackingLostTime = 0.0f;
  }
}

}  // namespace pp::tracking
