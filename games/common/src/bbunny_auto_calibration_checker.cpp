/*
 * Calibrates both legs without a button: the user lifts a leg, keeps the foot still, and a circle
 * fills until that side counts as calibrated. A sampler routine decides whether the feet are
 * still, while the update detects which leg is up, advances that side's hold, reports completion
 * and body visibility, and recolours the circles. Both sides share one timer, currentTime, and one
 * isCalibrating flag, so a change of leg has to reset the hold before the other circle can fill
 * from zero.
 */
#include "pp/games/common/bbunny_auto_calibration_checker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/games/common/hip_flexion_calibration_actions.h"
#include "pp/games/common/knee_extension_calibration_actions.h"
#include "pp/tracking/body_positions.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"

namespace pp::games::common {

using tracking::BodyPositions;
using tracking::QVRBodyPart;

namespace {
// Measured per sample and not per second, so a change of kSamplePeriod shifts what counts as
// still.
constexpr float kStillVelocity = 0.01f;   // world units per sample
constexpr float kLegUpDifference = 0.1f;  // world units between the feet
constexpr float kAngleDifference = 2.0f;  // degrees between the knees
constexpr float kMinConfidence = 0.2f;
constexpr double kSamplePeriod = 0.015;  // seconds
constexpr double kStillDelay = 0.3;
constexpr double kStartFillingDelay = 1.0;
constexpr double kCompletedDelay = 2.0;

// Names of the delayed calls, needed to cancel them or to ask whether one is waiting.
constexpr const char* kLeftStill = "LeftLegStill";
constexpr const char* kRightStill = "RightLegStill";
constexpr const char* kStartLeftFilling = "StartLeftLegFilling";
constexpr const char* kStartRightFilling = "StartRightLegFilling";

float FootY(QVRBodyPart part) { return BodyPositions::Get(part).y; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// A snapshot of one leg's state for a single step. The two flags are copies, so a Side must be
// fetched anew each frame; `filled` points to the checker's own event.
struct BBunnyAutoCalibrationChecker::Side {
  bool left;
  Object* circle;
  ui::Image* filler;
  bool still;
  bool startFilling;
  Event<>* filled;
};

BBunnyAutoCalibrationChecker::Side BBunnyAutoCalibrationChecker::SideOf(bool left) {
  if (left)
    return {true, leftLegCircleParent.get(), leftLegCircleFiller.get(), isLeftLegStill,
            _startLeftLegCircleForwardGreenFilling, &onLeftLegCircleFilled};
  return {false, rightLegCircleParent.get(), rightLegCircleFiller.get(), isRightLegStill,
          _startRightLegCircleForwardGreenFilling, &onRightLegCircleFilled};
}

void BBunnyAutoCalibrationChecker::OnStart() {
  StartRoutine("FootVelocitySampler", FootVelocitySampler());
  if (auto* f = leftLegCircleFiller.get()) f->color = circleGreenFillerColor;
  if (auto* f = rightLegCircleFiller.get()) f->color = circleGreenFillerColor;
}

// Runs on its own period, so the stillness test does not depend on how often OnUpdate is called.
Routine BBunnyAutoCalibrationChecker::FootVelocitySampler() {
  for (;;) {
    SampleFootVelocity();
    co_await Seconds(kSamplePeriod);
  }
}

// Compares heights only; sideways movement does not count. Without positions the last velocities
// stay in force.
void BBunnyAutoCalibrationChecker::SampleFootVelocity() {
  if (BodyPositions::Exist()) {
    const Vec2 l = BodyPositions::Get(QVRBodyPart::LeftFoot);
    const Vec2 r = BodyPositions::Get(QVRBodyPart::RightFoot);
    _leftLegVelocity = std::fabs(l.y - _previousLeftLegPos.y);
    _rightLegVelocity = std::fabs(r.y - _previousRightLegPos.y);
    _previousLeftLegPos = {l.x, l.y, 0.0f};
    _previousRightLegPos = {r.x, r.y, 0.0f};
  }
  // A foot counts as still only after it moved and then stayed within the limit for 0.3 s;
  // any movement cancels a pending still-call.
  if (_leftLegVelocity > kStillVelocity && tempLeftLegStill) {
    isLeftLegStill = false;
    tempLeftLegStill = false;
    CancelInvoke(kLeftStill);
  } else if (_leftLegVelocity <= kStillVelocity && !tempLeftLegStill) {
    // The temp flag is set when the quiet phase begins and isLeftLegStill 0.3 seconds later. The
    // temp flag also stops later quiet samples from scheduling the call again.
    tempLeftLegStill = true;
    Invoke(kLeftStill, kStillDelay, [this] { isLeftLegStill = true; });
  }
  if (_rightLegVelocity > kStillVelocity && tempRightLegStill) {
    isRightLegStill = false;
    tempRightLegStill = false;
    CancelInvoke(kRightStill);
  } else if (_rightLegVelocity <= kStillVelocity && !tempRightLegStill) {
    tempRightLegStill = true;
    Invoke(kRightStill, kStillDelay, [this] { isRightLegStill = true; });
  }
}

void BBunnyAutoCalibrationChecker::OnUpdate() {
  // Runs first, because it may switch legs or reset the hold that the step below would continue.
  DetectLegUp();

  const bool green = tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen;
  // One side at most advances per frame, and the left has priority. A calibrated side is skipped,
  // so its circle does not fill again.
  if (!isLeftCalibrated && isLeftLegUp && leftLegCircleParent && green) HoldStep(true);
  else if (!isRightCalibrated && isRightLegUp && rightLegCircleParent && green) HoldStep(false);

  // The flag makes this happen once per calibration: one event at once, the other after 2 seconds.
  if (isLeftCalibrated && isRightCalibrated && !_isCalibrationCompleted) {
    _isCalibrationCompleted = true;
    onCalibrationCompletedBeforeDelay.Trigger();
    Invoke("CalibrationCompleted", kCompletedDelay, [this] { onCalibrationCompleted.Trigger(); });
  }

  UpdateVisibility();
  UpdateCircleColours();
}

// Decides which leg is up, from the knee angles when isAngle is set and otherwise from the feet's
// heights. The flags stay set when the leg comes down; it is the reset at the end of each mode
// that discards the hold then.
void BBunnyAutoCalibrationChecker::DetectLegUp() {
  if (!BodyPositions::Exist()) return;
  if (!isAngle) {
    const float lf = FootY(QVRBodyPart::LeftFoot), rf = FootY(QVRBodyPart::RightFoot);
    const float d = std::fabs(rf - lf);
    const float kl = BodyPositions::LeftKneeConfidence(), kr = BodyPositions::RightKneeConfidence();
    // y grows downward: the lifted foot has the smaller y.
    if (!isLeftLegUp && d > kLegUpDifference && rf > lf && kl >= kMinConfidence) {
      isLeftLegUp = true;
      isRightLegUp = false;
      ResetAllCalibrationBoolsAndValues();
    } else if (!isRightLegUp && d > kLegUpDifference && lf > rf && kr >= kMinConfidence) {
      isRightLegUp = true;
      isLeftLegUp = false;
      ResetAllCalibrationBoolsAndValues();
    }
    // A difference of exactly the limit marks no leg as up, so it also ends the hold.
    if (d <= kLegUpDifference || kl < kMinConfidence || kr < kMinConfidence) ResetAllCalibrationBoolsAndValues();
    return;
  }
  const float l = LeftAngle(), r = RightAngle();
  const float a = std::fabs(l - r);
  const bool posture = PostureCorrect();
  // The angle must exceed angleRangeCalibration and lead the other by more than 2 degrees. With a
  // range of 40, angles of 50 and 47 mark the left leg; 50 and 49 mark none and reset the hold.
  if (!isLeftLegUp && l > angleRangeCalibration && l > r && a > kAngleDifference && posture) {
    isLeftLegUp = true;
    isRightLegUp = false;
    ResetAllCalibrationBoolsAndValues();
  } else if (!isRightLegUp && r > angleRangeCalibration && r > l && a > kAngleDifference && posture) {
    isRightLegUp = true;
    isLeftLegUp = false;
    ResetAllCalibrationBoolsAndValues();
  }
  if (a < kAngleDifference || !posture || (l < angleRangeCalibration && r < angleRangeCalibration))
    ResetAllCalibrationBoolsAndValues();
}

// Waits 1 second after the leg is detected before filling may begin, then lets FillStep do the
// frame's work.
void BBunnyAutoCalibrationChecker::HoldStep(bool left) {
  if (!isCalibrating) {
    isCalibrating = true;
    // One pending call per side: calls scheduled again while one waits would only set the
    // same flag later, and a hold reset cancels them all alike.
    const char* name = left ? kStartLeftFilling : kStartRightFilling;
    // FillStep clears isCalibrating on each frame of the wait, so this block is entered again and
    // again; the check keeps a single call pending.
    if (!IsInvoking(name)) {
      Invoke(name, kStartFillingDelay, [this, left] {
        (left ? _startLeftLegCircleForwardGreenFilling : _startRightLegCircleForwardGreenFilling) = true;
      });
    }
  }
  FillStep(SideOf(left));
}

// Advances or drains the circle for one frame. If maxTimeInSecondsToFillCircle is zero or
// negative, the first filling frame completes it.
void BBunnyAutoCalibrationChecker::FillStep(const Side& side) {
  const float dt = time().deltaTime();
  auto fillOf = [this](float t) { return maxTimeInSecondsToFillCircle > 0.0f ? Clamp01(t / maxTimeInSecondsToFillCircle) : 1.0f; };
  // Movement drains the time at the rate it was gained instead of dropping it: at 1.5 of 3 seconds
  // the circle is half full, and 0.5 seconds of movement take it to a third.
  if (!side.circle || !side.circle->activeInHierarchy() || !side.still || !side.startFilling || !isCalibrating) {
    if (currentTime > 0.0f) {
      currentTime -= dt;
      if (side.filler) side.filler->fillAmount = fillOf(currentTime);
    }
    turnCircleRed = true;
    isCalibrating = false;
    return;
  }
  turnCircleRed = false;
  currentTime += dt;
  const float fill = fillOf(currentTime);
  if (side.filler) side.filler->fillAmount = fill;
  if (fill >= 1.0f) CircleComplete(side);
}

// Called with a non-null circle, as FillStep returns early without one. currentTime stays at its
// full value here; the reset in DetectLegUp clears it when the legs level out or the other one
// rises.
void BBunnyAutoCalibrationChecker::CircleComplete(const Side& side) {
  side.filled->Trigger();
  const std::string& name = side.circle->name();
  // The side is taken from the circle object's name, so that name must contain "Left" or "Right";
  // with neither, no side is marked as calibrated.
  if (name.find("Left") != std::string::npos) {
    if (isAngle) KneeExtensionCalibrationActions::TriggerLeftHighCompleted(LeftAngle());
    else HipFlexionCalibrationActions::TriggerRightHighComplete(FootY(QVRBodyPart::LeftFoot), FootY(QVRBodyPart::RightFoot));
    isLeftCalibrated = true;
  } else if (name.find("Right") != std::string::npos) {
    if (isAngle) KneeExtensionCalibrationActions::TriggerRightHighCompleted(RightAngle());
    else HipFlexionCalibrationActions::TriggerLeftHighComplete(FootY(QVRBodyPart::RightFoot), FootY(QVRBodyPart::LeftFoot));
    isRightCalibrated = true;
  }
  if (isLeftCalibrated && isRightCalibrated) {
    const float right = std::fabs(FootY(QVRBodyPart::RightKnee) - FootY(QVRBodyPart::RightFoot));
    const float left = std::fabs(FootY(QVRBodyPart::LeftKnee) - FootY(QVRBodyPart::LeftFoot));
    HipFlexionCalibrationActions::TriggerLegLengthRecorded(right, left);
  }
}

void BBunnyAutoCalibrationChecker::UpdateVisibility() {
  const bool green = tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen;
  const float s = BodyPositions::LegConfidence();
  if (isBodyVisible && (s < kMinConfidence || !green)) {
    ResetAllCalibrationBoolsAndValues();
    isBodyVisible = false;
    onFullBodyNotVisible.Trigger();
  } else if (!isBodyVisible && s > kMinConfidence && green) {
    onFullBodyVisible.Trigger();
    isBodyVisible = true;
  }
}

void BBunnyAutoCalibrationChecker::UpdateCircleColours() {
  const float dt = time().deltaTime();
  // At 60 frames per second dt * 100 is about 1.67 and is clamped to 1, so the colour switches at
  // once; a blend shows only in frames shorter than 10 ms.
  const float t = Clamp01(dt * 100.0f);
  const Color target = turnCircleRed ? circleFillerTurningOffColor : circleGreenFillerColor;
  for (ui::Image* f : {leftLegCircleFiller.get(), rightLegCircleFiller.get()}) {
    if (!f) continue;
    f->color = Color::Lerp(f->color, target, t);
    if (turnCircleRed && f->color.a < 0.2f) f->fillAmount = 0.0f;
  }
  // A side that is not in its filling phase loses a share of its remaining fill per frame, about 8
  // percent at 60 frames per second, so it empties quickly at first and then more slowly.
  const float fade = Clamp01(dt * 5.0f);
  if (auto* f = leftLegCircleFiller.get(); f && !_startLeftLegCircleForwardGreenFilling)
    f->fillAmount += (0.0f - f->fillAmount) * fade;
  if (auto* f = rightLegCircleFiller.get(); f && !_startRightLegCircleForwardGreenFilling)
    f->fillAmount += (0.0f - f->fillAmount) * fade;
}

// Has an effect only while isCalibrating is set, which FillStep leaves so only while a circle is
// filling.
void BBunnyAutoCalibrationChecker::ResetAllCalibrationBoolsAndValues() {
  if (!isCalibrating) return;
  _startLeftLegCircleForwardGreenFilling = false;
  _startRightLegCircleForwardGreenFilling = false;
  isCalibrating = false;
  currentTime = 0.0f;
  CancelInvoke(kStartLeftFilling);
  CancelInvoke(kStartRightFilling);
}

// Clears the results of both sides for a new calibration. The circles are activated again because
// FillStep does not fill an inactive one.
void BBunnyAutoCalibrationChecker::ResetCalibrationValues() {
  isLeftCalibrated = false;
  isRightCalibrated = false;
  if (auto* f = leftLegCircleFiller.get()) f->fillAmount = 0.0f;
  if (auto* f = rightLegCircleFiller.get()) f->fillAmount = 0.0f;
  _startLeftLegCircleForwardGreenFilling = false;
  _startRightLegCircleForwardGreenFilling = false;
  _isCalibrationCompleted = false;
  isLeftLegUp = false;
  isRightLegUp = false;
  if (auto* c = leftLegCircleParent.get()) c->SetActive(true);
  if (auto* c = rightLegCircleParent.get()) c->SetActive(true);
}

}  // namespace pp::games::common
