// The knee-extension input: the child sits turned sideways to the camera, and every frame the
// angle of each shin away from the vertical is measured from the knee and foot joints, the
// posture (body turned sideways, knees beside the hips) is checked, and each knee's angle is
// turned into a progress value 0 (shin hanging) .. 1 (the extended reference angle) written into
// the shared cells. Also the calibrations that set the extended reference angle: the swing
// countdown, the manual steps and the timed single-person calibration.
//
// Joints come from tracking::BodyPositions: world units in the camera view's plane, y GROWS
// downward, left and right name the picture's sides. Angles are degrees, 0 (shin hanging) .. 90
// (shin horizontal). The statics are written and read on the frame-loop thread only.
#pragma once

#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/float_ref.h"

namespace pp::games::common {

/// Degrees 0..90 of the shin knee->foot away from the vertical, 90 with the foot above the
/// knee; 0 when the foot lies on the hip's side of the knee (swung back under the seat).
/// Returns false and leaves `angle` unchanged for a shin shorter than 0.0001 or non-finite joints.
bool KneeAngle(Vec2 knee, Vec2 foot, Vec2 hip, float& angle);

class TToucanLeftRightKneeAngleCalculator : public Behaviour {
 public:
  static inline float currentLeftKneeAngle = 0.0f;
  static inline float currentRightKneeAngle = 0.0f;

  float LeftkneeAngle = 0.0f;
  float RightKneeAngle = 0.0f;
  /// Shows "L: 12 / R: 34".
  UiText angles;

  void OnUpdate() override;
};

class TToucanBodyAngleCalculator : public Behaviour {
 public:
  enum class BodyAngle { STRAIGHT = 0, TURNED = 1, ANGLED = 2 };

  /// The posture the knee measurement needs: sideways, knees beside the hips.
  static inline bool isCorrectBodyAngle = false;
  /// Raised for the onboarding hints: the posture became correct (show the one-leg-lift hint)
  /// or was lost (hide it).
  static inline Event<> onPhoneGoodAngle;
  static inline Event<> onPhoneBadAngle;

  float _neckNoseDistance = 0.0f;
  float _shoulderWidth = 0.0f;
  float _neckPoint = 0.0f;
  BodyAngle bodyAngle = BodyAngle::STRAIGHT;
  /// Scales the nose distance; the scene sets its value.
  Ref<ui::Slider> angleThreshold;
  /// The slider's value with two decimals.
  UiText angleThresholdVal;

  void OnUpdate() override;
};

class TToucanKneeSwingProgressAndCalibration : public Behaviour {
 public:
  enum class KneeSide { LeftKnee = 0, RightKnee = 1 };

  static inline float normalizedLeftProgress = 0.0f;
  static inline float normalizedRightProgress = 0.0f;

  KneeSide kneeSide = KneeSide::LeftKnee;
  std::shared_ptr<FloatRef> leftKneeVal;
  std::shared_ptr<FloatRef> rightKneeVal;
  Ref<ui::Slider> progress;
  /// Degrees. The minimum fields are the extended reference angle the progress divides by; the
  /// maxima are tracked but not used for the progress.
  float currentMaxL = 0.0f;
  float currentMinL = 90.0f;
  float currentMaxR = 0.0f;
  float currentMinR = 90.0f;
  bool allowCalibration = false;
  UiText startCalibrationText;

  /// The swing calibration countdown (scaled time): 3 x 1.5 s, then tracking starts.
  void StartButton();
  /// Both maxima 0, both minima 90.
  void ResetCalibrationValues();
  /// Reloads the current scene.
  void RestartButton();
  void ManualCalibHighLeftKnee();
  void ManualCalibLowLeftKnee();
  void ManualCalibHighRightKnee();
  void ManualCalibLowRightKnee();

  void OnUpdate() override;

  /// clamp(angle / reference, 0, 1); 0 for a reference that is not positive or non-finite input.
  static float Progress(float angle, float reference);

 private:
  Routine SwingCountdown();
};

class TToucanAutoCalibratorForSinglePerson : public Behaviour {
 public:
  Ref<TToucanKneeSwingProgressAndCalibration> leftKnee;
  Ref<TToucanKneeSwingProgressAndCalibration> rightKnee;
  UiText instruction;
  Event<> onCalibrationFinish;

  /// The timed calibration (19 s, scaled time): knees down, left up, right up; a running one
  /// starts over.
  void StartAutoCalibrationButtonCall();
  void InvokeOnCalibrationFinish() { onCalibrationFinish.Trigger(); }

 private:
  Routine Calibrate();
  Routine Countdown(std::string what);
};

}  // namespace pp::games::common
