// The hold-to-calibrate circles of the leg games. It watches whether the whole body is in the
// guide frame, detects which leg is lifted, and fills that leg's circle while the child holds
// it up and still; when both circles are full the calibration is complete.
//
// Hip mode (default) compares the two feet's heights (world units, y growing downward) and
// reports through HipFlexionCalibrationActions. Angle mode (`isAngle`) compares the knee angles
// of the knee-extension input (degrees, read through `leftKneeAngle` / `rightKneeAngle`, with
// `isCorrectBodyAngle` for the posture) and reports through KneeExtensionCalibrationActions.
//
// Timing (scaled time): the feet are sampled every 0.015 s; a foot is still once it stayed
// within 0.01 per sample for 0.3 s; a lifted leg waits 1 s before its circle fills; a circle
// fills over `maxTimeInSecondsToFillCircle` and drains at the same speed while the foot moves;
// completion is announced at once and again 2 s later.
#pragma once

#include <functional>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"
#include "pp/ui/widgets.h"

namespace pp::games::common {

class BBunnyAutoCalibrationChecker : public Behaviour {
 public:
  // --- settings (scene) ---
  bool isAngle = false;
  /// Degrees a knee must exceed in angle mode (set below 90: knee angles never exceed it).
  float angleRangeCalibration = 90.0f;
  float maxTimeInSecondsToFillCircle = 3.0f;
  /// The circles; each object's name must contain "Left" or "Right".
  Ref<Object> leftLegCircleParent;
  Ref<Object> rightLegCircleParent;
  /// Radial-fill images 0..1.
  Ref<ui::Image> leftLegCircleFiller;
  Ref<ui::Image> rightLegCircleFiller;
  Color circleGreenFillerColor = Color::Hex(0x7bd389);
  Color circleFillerTurningOffColor = Color::Hex(0xc9ccd6);
  /// Angle mode inputs: the current knee angles (degrees) and the posture check. Unset reads
  /// as 0 and "not correct".
  std::function<float()> leftKneeAngle;
  std::function<float()> rightKneeAngle;
  std::function<bool()> isCorrectBodyAngle;

  // --- scene events ---
  Event<> onLeftLegCircleFilled;
  Event<> onRightLegCircleFilled;
  Event<> onCalibrationCompletedBeforeDelay;
  Event<> onCalibrationCompleted;
  Event<> onFullBodyVisible;
  Event<> onFullBodyNotVisible;

  // --- state ---
  bool _isCalibrationCompleted = false;
  bool isCalibrating = false;
  bool isLeftLegUp = false;
  bool isRightLegUp = false;
  bool isLeftCalibrated = false;
  bool isRightCalibrated = false;
  float _leftLegVelocity = 0.0f;
  float _rightLegVelocity = 0.0f;
  Vec3 _previousLeftLegPos{};
  Vec3 _previousRightLegPos{};
  bool isLeftLegStill = false;
  bool isRightLegStill = false;
  bool tempLeftLegStill = true;
  bool tempRightLegStill = true;
  bool isBodyVisible = true;
  float currentTime = 0.0f;
  bool _startLeftLegCircleForwardGreenFilling = false;
  bool _startRightLegCircleForwardGreenFilling = false;
  bool turnCircleRed = false;

  /// For a new calibration: nothing calibrated, circles empty and shown.
  void ResetCalibrationValues();
  /// The hold reset: only while a hold is timed, stops it (timer 0, no filling, pending
  /// start-filling calls cancelled).
  void ResetAllCalibrationBoolsAndValues();
  /// One sample of the foot-velocity sampler (normally run every 0.015 s by the component).
  void SampleFootVelocity();

  void OnStart() override;
  void OnUpdate() override;

 private:
  struct Side;
  Side SideOf(bool left);
  Routine FootVelocitySampler();
  void DetectLegUp();
  void HoldStep(bool left);
  void FillStep(const Side& side);
  void CircleComplete(const Side& side);
  void UpdateVisibility();
  void UpdateCircleColours();
  float LeftAngle() const { return leftKneeAngle ? leftKneeAngle() : 0.0f; }
  float RightAngle() const { return rightKneeAngle ? rightKneeAngle() : 0.0f; }
  bool PostureCorrect() const { return isCorrectBodyAngle && isCorrectBodyAngle(); }
};

}  // namespace pp::games::common
