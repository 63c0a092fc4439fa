// Leg-raise detection of the leg games. Every frame it reads the two progress cells (0 at rest,
// 1 raised), detects when a leg reaches the top (>= raisedTopRange) and when it is back down
// (< footLoweredRange), raises the input events, opens and closes static holds and writes the
// range of motion (HipFlexionData's percentage) into `rangeOfMotionValue` for the recorder.
//
// A raise counts once per cycle: an armed leg that reaches the top is disarmed until it is
// lowered again. A hold runs from the top until the leg sinks below raisedTopRange - 0.15;
// with both legs at the top the right leg's hold has priority.
#pragma once

#include <memory>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/float_ref.h"

namespace pp::games::common {

class BBLegLiftController : public Behaviour {
 public:
  float footLoweredRange = 0.3f;
  float raisedTopRange = 0.98f;
  /// Optional: show each leg's progress. All decisions read the value as the slider holds it
  /// (clamped to its range); without a slider the value is clamped to 0..1.
  Ref<ui::Slider> leftLegAnimationSlider;
  Ref<ui::Slider> rightLegAnimationSlider;
  bool isLeftLegRaise = true;
  bool isRightLegRaise = true;
  bool areBothLegsDown = false;
  Event<> onLeftRaisedTop;
  Event<> onRighRaisedTop;
  Event<> onBothLegsDown;
  bool _shOnLeft = false;
  bool _shOnRight = false;
  std::shared_ptr<FloatRef> rangeOfMotionValue;
  std::shared_ptr<FloatRef> leftVal;
  std::shared_ptr<FloatRef> rightVal;

  void OnUpdate() override;
  /// From now on a leg counts only once it has been down (below footLoweredRange): a leg still
  /// raised (the calibration's last hold) neither counts as a raise nor opens a hold until it
  /// has come down. Games call it when play starts.
  void CountFromRest();
  /// Keyboard stand-in for the camera: A holds the left slider at 1, D the right one.
  /// Not called by OnUpdate; a scene that wants it calls it each frame before the update.
  void KeyboardControls();

  float leftValue() const { return left_; }
  float rightValue() const { return right_; }

 private:
  float ReadInto(ui::Slider* slider, const FloatRef* cell) const;
  void WriteRangeOfMotion(float percent);
  float left_ = 0.0f;
  float right_ = 0.0f;
  bool leftWaitsForRest_ = false;
  bool rightWaitsForRest_ = false;
};

}  // namespace pp::games::common
