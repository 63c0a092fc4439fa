// The sliding hints of the calibrations, driven from the calibrations' own checks.
//   Leg ("show your whole body", "turn sideways", "lift one leg", "now the other leg"): the
//   body-in-frame bars, the knee game's posture check, the circles filling.
//   Arm ("show your whole body", "tilt the screen", "raise one arm", "now the other arm too"):
//   the guide frame's side and top bars, its bottom bar (the hips below it: the camera looks
//   too high), the hands rising above the hips.
// BuildLegCalibrationScreen and BuildArmCalibrationScreen add them over their instruction
// banner; the one- and other-limb hints carry the banner's own instruction, so the banner seems
// to slide away while a problem is shown.
#pragma once

#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"

namespace pp {
class World;
}
namespace pp::tracking {
class QVR_StickmanRegionBoundChecker;
}

namespace pp::games::common {

class ArmCalibrationScreen;
class BBunnyAutoCalibrationChecker;
class LegCalibrationScreen;

/// The terms of the five panels.
struct HintTerms {
  const char* stopMoving = "Hint Stop Moving";
  const char* wholeBody = "Hint Whole Body";
  const char* fixAngle = "Hint Fix Angle";
  const char* liftOne = "Hint Lift One Leg";
  const char* liftOther = "Hint Lift Other Leg";
};

/// The five panels over a calibration's banner (the canvas rectangle anchored at the top,
/// {90, -128}, 860 x 168), parked off screen (hint offset +-775 is 1240 canvas units, beyond
/// the 540 of half the canvas): objects "HintStopMoving", "HintWholeBody", "HintFixAngle",
/// "HintLiftOne", "HintLiftOther" (texts: the name + "Text").
shell::onboarding::QVROnboardingUIManager& BuildCalibrationHintPanels(World& w, Object& canvasRoot, const HintTerms& terms);

class LegCalibrationHints final : public Behaviour {
 public:
  Ref<LegCalibrationScreen> screen;
  Ref<BBunnyAutoCalibrationChecker> checker;
  Ref<shell::onboarding::QVROnboardingUIManager> manager;

  void OnEnable() override;
  void OnUpdate() override;

 private:
  bool finished_ = false;
};

class ArmCalibrationHints final : public Behaviour {
 public:
  Ref<ArmCalibrationScreen> screen;
  Ref<tracking::QVR_StickmanRegionBoundChecker> bounds;
  /// The guide frame's phone-angle hint (`adjustPhoneAngleText`): active while a hip is below
  /// the bottom bar.
  Ref<Object> angleMarker;
  Ref<shell::onboarding::QVROnboardingUIManager> manager;

  /// Whether the side and top bars are green (the bottom bar is the angle's).
  bool BodyInFrame() const;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  bool angleGood_ = true;
};

}  // namespace pp::games::common
