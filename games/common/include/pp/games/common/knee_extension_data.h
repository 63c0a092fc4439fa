// The scene's store of the knee-extension calibration: each leg's extended knee angle (degrees,
// 0 = shin hanging) as reported by the hold-to-calibrate circles in angle mode, and the
// conversion of a knee's progress (0..1) into a range-of-motion percentage for the workout.
//
// Scene singleton: the first instance registers itself, a later duplicate destroys its object.
#pragma once

#include "pp/core/singleton.h"

namespace pp::games::common {

class KneeExtensionData final : public NonPersistentSingleton<KneeExtensionData> {
 public:
  bool _leftCalibrated = false;
  bool _rightCalibrated = false;
  /// Degrees: the angle that reads 0 % and the one that reads 100 %.
  float restingAngle = 0.0f;
  float maxRaiseAngle = 90.0f;
  float _leftCalibratedMax = 0.0f;
  float _rightCalibratedMax = 0.0f;

  /// Range of motion, 0..100: 0 while the side is not calibrated, -1 for progress at or below
  /// 0.4 (too little to count), otherwise the calibrated angle scaled by the progress, clamped to
  /// resting..max raise, as a percentage of that range. 0 for a non-finite input or an empty
  /// range, so the range-of-motion cell never receives infinity or NaN.
  float GetPercentFromAngleLeft(float percentLifted) const;
  float GetPercentFromAngleRight(float percentLifted) const;

  void SetLeftHigh(float angle);
  void SetRightHigh(float angle);

  void OnEnable() override;

 private:
  float PercentFromAngle(float calibratedMax, float percentLifted) const;
};

}  // namespace pp::games::common
