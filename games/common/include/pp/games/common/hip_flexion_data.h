// The scene's store of the automatic leg calibration: calibrated foot heights and leg lengths
// (world units of the camera view's plane), and the conversion of a leg's progress (0..1) into
// a range-of-motion percentage for the workout recorder.
//
// "Left" and "right" here follow the calibration's mapping, not the body parts' names: the
// "Left" circle stores the raised LEFT foot as rightCalibratedMax and the resting RIGHT foot as
// leftCalibratedMin; the "Right" circle the mirror image; the lengths are each leg's own knee
// to foot (see BBunnyAutoCalibrationChecker).
//
// Scene singleton: the first instance registers itself, a later duplicate destroys its object.
#pragma once

#include "pp/core/singleton.h"

namespace pp::games::common {

class HipFlexionData final : public NonPersistentSingleton<HipFlexionData> {
 public:
  float leftCalibratedMax = 0.0f;
  float leftCalibratedMin = 0.0f;
  float leftLegLength = 0.0f;
  float rightCalibratedMax = 0.0f;
  float rightCalibratedMin = 0.0f;
  float rightLegLength = 0.0f;
  bool _leftCalibrated = false;
  bool _rightCalibrated = false;

  /// 0..100. 0 while the side is not calibrated, and also while its leg length is not yet
  /// recorded (0) or any input is not finite, so the range-of-motion cell never receives
  /// infinity or NaN.
  float GetLeftLegProportionalHeight(float legValue) const;
  float GetRightLegProportionalHeight(float legValue) const;

  void SetRightHighLeftLow(float rightMax, float leftMin);
  void SetLeftHighRightLow(float leftMax, float rightMin);
  void SetLegLength(float lenR, float lenL);

  void OnEnable() override;
};

/// clamp(|max - min| x legValue / legLength x 100, 0, 100); 0 for a leg length that is not
/// positive or for non-finite inputs.
float ProportionalHeight(float calibratedMax, float calibratedMin, float legLength, float legValue);

}  // namespace pp::games::common
