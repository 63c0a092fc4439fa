// The knee-range calibration and per-frame leg progress of the leg games. For each leg it
// keeps the knee height at rest (min) and raised (max), in world units of the camera view's
// plane (y grows downward, so a raised knee has the smaller y), and every frame turns the
// current knee height into a progress value 0 (at rest) .. 1 (raised) written into the two
// shared cells. It also runs the timed countdown calibration with its instructions and offers
// single-step manual calibrations for the scene's buttons and events.
#pragma once

#include <memory>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/float_ref.h"

namespace pp::games::common {

class BBunnyHipFlexionCalibrationCalls : public Behaviour {
 public:
  // Knee y raised and at rest, per leg.
  float currentMaxL = 0.0f;
  float currentMinL = 1.0f;
  float currentMaxR = 0.0f;
  float currentMinR = 0.0f;

  // Scene wiring (all optional).
  Ref<ui::Slider> leftProgress;
  Ref<ui::Slider> rightProgress;
  /// Shows the countdown's instructions, translated into the current language.
  UiText debugAngle;
  std::shared_ptr<FloatRef> leftLegVal;
  std::shared_ptr<FloatRef> rightLegVal;
  Event<> onCalibrationEnd;

  /// Runs the 20 s countdown calibration (scaled time); a running one starts over.
  void StartCalibration();
  void EndCalibration() { onCalibrationEnd.Trigger(); }
  void ManualCalibHighLeft();
  void ManualCalibLowLeft();
  void ManualCalibHighRight();
  void ManualCalibLowRight();
  /// Both max 0, both min 1.
  void ResetToPreCalibrationState();
  /// Loads the build's second scene (the menu).
  void RestartScene();

  float leftProgressValue() const { return leftValue_; }
  float rightProgressValue() const { return rightValue_; }

  void OnUpdate() override;

  /// Inverse interpolation of `y` from `min` (0) to `max` (1), clamped to 0..1; 0 when the two
  /// are equal or any input is not finite.
  static float Progress(float y, float min, float max);

 private:
  Routine StartCalibrationTimer();
  void Show(const char* term, int count = -1);
  float leftValue_ = 0.0f;
  float rightValue_ = 0.0f;
};

}  // namespace pp::games::common
