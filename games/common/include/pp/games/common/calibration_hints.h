// The sliding hints of a leg calibration ("show your whole body", "turn sideways", "lift one
// leg", "now the other leg"), driven from the calibration's own checks: the body-in-frame
// bars, the knee game's posture check, the circles filling. BuildLegCalibrationScreen adds
// them over its instruction banner.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"

namespace pp::games::common {

class BBunnyAutoCalibrationChecker;
class LegCalibrationScreen;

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

}  // namespace pp::games::common
