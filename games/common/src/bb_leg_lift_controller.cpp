/*
 * Turns two leg progress values into raise and lower events, a range-of-motion value and the start
 * and end of a static hold. Each update reads the cells through the sliders, treats a leg that
 * still has to come down as resting, and then compares both legs with an upper and a lower
 * threshold. The gap between the thresholds keeps a trembling leg from raising events repeatedly.
 */
#include "pp/games/common/bb_leg_lift_controller.h"

#include <algorithm>
#include <cmath>

#include "pp/core/world.h"
#include "pp/games/common/hip_flexion_data.h"
#include "pp/games/common/user_actions.h"
#include "pp/input/input.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::common {

namespace {
// Without flexion data the height is 0, so the range of motion reads as none.
float LeftHeight(float v) {
  const auto* data = HipFlexionData::instance();
  return data ? data->GetLeftLegProportionalHeight(v) : 0.0f;
}
float RightHeight(float v) {
  const auto* data = HipFlexionData::instance();
  return data ? data->GetRightLegProportionalHeight(v) : 0.0f;
}
}  // namespace

// A missing cell or a non-finite value counts as 0. With a slider, the value is read back from it,
// so the slider's own limits apply; without one it is clamped to 0..1.
float BBLegLiftController::ReadInto(ui::Slider* slider, const FloatRef* cell) const {
  float v = cell ? cell->Value() : 0.0f;
  if (!std::isfinite(v)) v = 0.0f;
  if (!slider) return std::clamp(v, 0.0f, 1.0f);
  slider->SetValue(v);
  return slider->value();
}

void BBLegLiftController::WriteRangeOfMotion(float percent) {
  if (rangeOfMotionValue) rangeOfMotionValue->SetVal(std::isfinite(percent) ? percent : 0.0f);
}

void BBLegLiftController::OnUpdate() {
  left_ = ReadInto(leftLegAnimationSlider.get(), leftVal.get());
  right_ = ReadInto(rightLegAnimationSlider.get(), rightVal.get());
  // A leg waiting to come down reads as at rest for every decision below.
  if (leftWaitsForRest_ && left_ < footLoweredRange) leftWaitsForRest_ = false;
  if (rightWaitsForRest_ && right_ < footLoweredRange) rightWaitsForRest_ = false;
  const float left = leftWaitsForRest_ ? 0.0f : left_, right = rightWaitsForRest_ ? 0.0f : right_;

  // While a hold runs, the value follows the held leg even below raisedTopRange.
  if (_shOnLeft) WriteRangeOfMotion(LeftHeight(left));
  else if (_shOnRight) WriteRangeOfMotion(RightHeight(right));

  // The two raise flags mean "down and ready to rise". areBothLegsDown is not cleared in this
  // update, so the event does not repeat.
  if (!areBothLegsDown && isLeftLegRaise && isRightLegRaise) {
    areBothLegsDown = true;
    onBothLegsDown.Trigger();
  }

  // With thresholds of 0.8 and 0.2, a leg going 0.85, 0.5, 0.85 reports the top once; it must drop
  // below 0.2 before the next top counts.
  if (isLeftLegRaise && left >= raisedTopRange) {
    isLeftLegRaise = false;
    UserActions::LeftReachedTop();
    onLeftRaisedTop.Trigger();
  } else if (!isLeftLegRaise && left < footLoweredRange) {
    isLeftLegRaise = true;
    UserActions::LeftReachedDown();
  }
  if (isRightLegRaise && right >= raisedTopRange) {
    isRightLegRaise = false;
    UserActions::RightReachedTop();
    onRighRaisedTop.Trigger();
  } else if (!isRightLegRaise && right < footLoweredRange) {
    isRightLegRaise = true;
    UserActions::RightReachedDown();
  }

  // The right leg is tested first, so with both legs up its height is the one written.
  if (right >= raisedTopRange) {
    WriteRangeOfMotion(RightHeight(right));
    if (!_shOnRight) {
      _shOnRight = true;
      WorkoutActions::StartStaticHold();
    }
  } else if (left >= raisedTopRange) {
    WriteRangeOfMotion(LeftHeight(left));
    if (!_shOnLeft) {
      _shOnLeft = true;
      WorkoutActions::StartStaticHold();
    }
  }

  // The hold ends 0.15 below its start level: with 0.8 it survives a dip to 0.7 and ends at 0.64.
  const float holdEnd = raisedTopRange - 0.15f;
  if (_shOnRight) {
    if (right < holdEnd) {
      _shOnRight = false;
      WorkoutActions::EndStaticHold();
    }
  } else if (_shOnLeft) {
    if (left < holdEnd) {
      _shOnLeft = false;
      WorkoutActions::EndStaticHold();
    }
  }
}

// A leg that is already up reads as 0 from the next update until it has been below
// footLoweredRange, so it cannot score without a fresh lift.
void BBLegLiftController::CountFromRest() {
  leftWaitsForRest_ = true;
  rightWaitsForRest_ = true;
}

void BBLegLiftController::KeyboardControls() {
  const auto* input = world().GetSystem<InputSystem>();
  const bool a = input && input->GetKey(Key::A);
  const bool d = input && input->GetKey(Key::D);
  if (auto* s = leftLegAnimationSlider.get()) s->SetValue(a ? 1.0f : 0.0f);
  if (auto* s = rightLegAnimationSlider.get()) s->SetValue(d ? 1.0f : 0.0f);
}

}  // namespace pp::games::common
