/*
 * Turns a leg value into a percentage of the range measured at calibration, separately for each
 * leg. Calibration events fill in the maxima, minima and leg lengths while the component is
 * enabled, and the two getters scale against them. A getter returns 0 until the high step of its
 * own leg has been recorded.
 */
#include "pp/games/common/hip_flexion_data.h"

#include <algorithm>
#include <cmath>

#include "pp/games/common/hip_flexion_calibration_actions.h"

namespace pp::games::common {

float ProportionalHeight(float calibratedMax, float calibratedMin, float legLength, float legValue) {
  // A side calibrated before the second circle recorded the lengths has length 0; a division by
  // it would put infinity or NaN into the workout.
  if (!(legLength > 0.0f)) return 0.0f;
  // With a maximum of 0.9, a minimum of 0.5, a length of 0.8 and a leg value of 1.0 this gives 0.4
  // * 1.0 / 0.8 * 100 = 50. The fabs makes the order of the two calibrated values irrelevant.
  const float v = std::fabs(calibratedMax - calibratedMin) * legValue / legLength * 100.0f;
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, 0.0f, 100.0f);
}

float HipFlexionData::GetLeftLegProportionalHeight(float legValue) const {
  if (!_leftCalibrated) return 0.0f;
  return ProportionalHeight(leftCalibratedMax, leftCalibratedMin, leftLegLength, legValue);
}

float HipFlexionData::GetRightLegProportionalHeight(float legValue) const {
  if (!_rightCalibrated) return 0.0f;
  return ProportionalHeight(rightCalibratedMax, rightCalibratedMin, rightLegLength, legValue);
}

void HipFlexionData::SetRightHighLeftLow(float rightMax, float leftMin) {
  rightCalibratedMax = rightMax;
  // Only the raised leg counts as calibrated here; the left one gets its minimum but still waits
  // for SetLeftHighRightLow.
  _rightCalibrated = true;
  leftCalibratedMin = leftMin;
}

void HipFlexionData::SetLeftHighRightLow(float leftMax, float rightMin) {
  leftCalibratedMax = leftMax;
  _leftCalibrated = true;
  rightCalibratedMin = rightMin;
}

void HipFlexionData::SetLegLength(float lenR, float lenL) {
  rightLegLength = std::fabs(lenR);
  leftLegLength = std::fabs(lenL);
}

void HipFlexionData::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(HipFlexionCalibrationActions::onRightHighComplete.Subscribe(
      [this](float rightMax, float leftMin) { SetRightHighLeftLow(rightMax, leftMin); }));
  WhileEnabled(HipFlexionCalibrationActions::onLeftHighComplete.Subscribe(
      [this](float leftMax, float rightMin) { SetLeftHighRightLow(leftMax, rightMin); }));
  WhileEnabled(HipFlexionCalibrationActions::onLegLengthRecorded.Subscribe(
      [this](float lenR, float lenL) { SetLegLength(lenR, lenL); }));
}

}  // namespace pp::games::common
