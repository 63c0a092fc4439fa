/*
 * Converts a lift fraction into a percentage of the range from restingAngle to maxRaiseAngle,
 * using the angle recorded for that leg at calibration. Calibration events supply the angles, and
 * a getter returns 0 until its leg has one.
 */
#include "pp/games/common/knee_extension_data.h"

#include <algorithm>
#include <cmath>

#include "pp/games/common/knee_extension_calibration_actions.h"

namespace pp::games::common {

float KneeExtensionData::PercentFromAngle(float calibratedMax, float percentLifted) const {
  if (!std::isfinite(percentLifted) || !std::isfinite(calibratedMax)) return 0.0f;
  // A lift of 0.4 or less answers -1, which callers must tell apart from 0, the answer for an
  // uncalibrated leg or unusable input.
  if (percentLifted <= 0.4f) return -1.0f;
  const float range = maxRaiseAngle - restingAngle;
  // An empty or inverted range would divide by zero (or make clamp's bounds invalid).
  if (!(range > 0.0f) || !std::isfinite(range)) return 0.0f;
  // With a resting angle of 20, a maximum of 100 and a calibrated 80, a lift of 0.75 gives 60 and
  // so (60 - 20) / 80 * 100 = 50.
  const float a = std::clamp(calibratedMax * percentLifted, restingAngle, maxRaiseAngle);
  return (a - restingAngle) / range * 100.0f;
}

float KneeExtensionData::GetPercentFromAngleLeft(float percentLifted) const {
  if (!_leftCalibrated) return 0.0f;
  return PercentFromAngle(_leftCalibratedMax, percentLifted);
}

float KneeExtensionData::GetPercentFromAngleRight(float percentLifted) const {
  if (!_rightCalibrated) return 0.0f;
  return PercentFromAngle(_rightCalibratedMax, percentLifted);
}

void KneeExtensionData::SetLeftHigh(float angle) {
  _leftCalibratedMax = angle;
  _leftCalibrated = true;
}

void KneeExtensionData::SetRightHigh(float angle) {
  _rightCalibratedMax = angle;
  _rightCalibrated = true;
}

void KneeExtensionData::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(KneeExtensionCalibrationActions::onLeftHighComplete.Subscribe([this](float a) { SetLeftHigh(a); }));
  WhileEnabled(KneeExtensionCalibrationActions::onRightHighComplete.Subscribe([this](float a) { SetRightHigh(a); }));
}

}  // namespace pp::games::common
