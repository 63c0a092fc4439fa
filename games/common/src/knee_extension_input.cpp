#include "pp/games/common/knee_extension_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/tracking/body_positions.h"

namespace pp::games::common {

using tracking::BodyPositions;
using tracking::QVRBodyPart;

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr const char* kSwing = "swing";
constexpr const char* kTimed = "timed";

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string NoDecimals(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
  return buf;
}

}  // namespace

bool KneeAngle(Vec2 knee, Vec2 foot, Vec2 hip, float& angle) {
  if (!Finite(knee) || !Finite(foot) || !Finite(hip)) return false;
  const float h = std::fabs(foot.x - knee.x);
  const float s = std::hypot(foot.x - knee.x, foot.y - knee.y);
  if (!(s > 0.0001f)) return false;
  // h <= s, but rounding can put the ratio a hair above 1, where asin is NaN.
  angle = std::clamp(std::asin(std::min(h / s, 1.0f)) * kRadToDeg, 0.0f, 90.0f);
  // Foot above the knee: the shin is past horizontal, where the offset shrinks again and would
  // read as less extension; it counts as fully extended.
  if (foot.y < knee.y) angle = 90.0f;
  // Foot on the hip's side of the knee: the shin swung back under the seat, not extended.
  if ((foot.x > knee.x && knee.x < hip.x) || (foot.x < knee.x && knee.x > hip.x)) angle = 0.0f;
  return true;
}

void TToucanLeftRightKneeAngleCalculator::OnUpdate() {
  if (!BodyPositions::Exist()) return;
  // Each leg keeps its previous angle on its own when its shin reads zero length, so one
  // unseen foot neither freezes nor corrupts the other leg.
  KneeAngle(BodyPositions::Get(QVRBodyPart::LeftKnee), BodyPositions::Get(QVRBodyPart::LeftFoot),
            BodyPositions::Get(QVRBodyPart::LeftHip), LeftkneeAngle);
  KneeAngle(BodyPositions::Get(QVRBodyPart::RightKnee), BodyPositions::Get(QVRBodyPart::RightFoot),
            BodyPositions::Get(QVRBodyPart::RightHip), RightKneeAngle);
  currentLeftKneeAngle = LeftkneeAngle;
  currentRightKneeAngle = RightKneeAngle;
  angles.Set("L: " + NoDecimals(LeftkneeAngle) + " / R: " + NoDecimals(RightKneeAngle));
}

void TToucanBodyAngleCalculator::OnUpdate() {
  const float threshold = angleThreshold ? angleThreshold->value() : 1.0f;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(threshold));
  angleThresholdVal.Set(buf);
  if (!BodyPositions::Exist()) return;

  const Vec2 lShoulder = BodyPositions::Get(QVRBodyPart::LeftShoulder);
  const Vec2 rShoulder = BodyPositions::Get(QVRBodyPart::RightShoulder);
  const Vec2 nose = BodyPositions::Get(QVRBodyPart::Nose);
  const Vec2 lHip = BodyPositions::Get(QVRBodyPart::LeftHip);
  const Vec2 rHip = BodyPositions::Get(QVRBodyPart::RightHip);
  const Vec2 lKnee = BodyPositions::Get(QVRBodyPart::LeftKnee);
  const Vec2 rKnee = BodyPositions::Get(QVRBodyPart::RightKnee);

  // The threshold slider is tuned against exactly this measure, so it stays as it is.
  _neckPoint = lShoulder.x + 0.5f * rShoulder.x;
  _neckNoseDistance = std::fabs(nose.y - _neckPoint) * threshold;
  _shoulderWidth = std::fabs(lShoulder.x - rShoulder.x);

  const bool kneesBeside = (lKnee.x > rHip.x && rKnee.x > rHip.x) || (lKnee.x < lHip.x && rKnee.x < lHip.x);
  const bool wasCorrect = isCorrectBodyAngle;
  if (!kneesBeside) {
    bodyAngle = BodyAngle::STRAIGHT;
    isCorrectBodyAngle = false;
  } else if (_neckNoseDistance > _shoulderWidth) {
    bodyAngle = BodyAngle::TURNED;
    isCorrectBodyAngle = false;
  } else {
    bodyAngle = BodyAngle::ANGLED;
    isCorrectBodyAngle = true;
  }
  if (wasCorrect && !isCorrectBodyAngle) onPhoneBadAngle.Trigger();
  if (!wasCorrect && isCorrectBodyAngle) onPhoneGoodAngle.Trigger();
}

float TToucanKneeSwingProgressAndCalibration::Progress(float angle, float reference) {
  // A reference of 0 (a high step taken with the shin hanging) would divide by zero.
  if (!std::isfinite(angle) || !std::isfinite(reference) || !(reference > 0.0f)) return 0.0f;
  return std::clamp(angle / reference, 0.0f, 1.0f);
}

void TToucanKneeSwingProgressAndCalibration::OnUpdate() {
  const bool left = kneeSide == KneeSide::LeftKnee;
  if (!left && kneeSide != KneeSide::RightKnee) {
    log::Error("TToucanKneeSwingProgressAndCalibration: knee side ", static_cast<int>(kneeSide), " out of range");
    return;
  }
  const float angle = left ? TToucanLeftRightKneeAngleCalculator::currentLeftKneeAngle
                           : TToucanLeftRightKneeAngleCalculator::currentRightKneeAngle;
  float& minField = left ? currentMinL : currentMinR;
  float& maxField = left ? currentMaxL : currentMaxR;
  if (allowCalibration && std::isfinite(angle)) {
    if (angle < minField) minField = angle;
    if (angle > maxField) maxField = angle;
  }
  const float p = Progress(angle, minField);
  if (progress) progress->SetValue(p);
  if (left) {
    normalizedLeftProgress = p;
    if (leftKneeVal) leftKneeVal->SetVal(p);
  } else {
    normalizedRightProgress = p;
    if (rightKneeVal) rightKneeVal->SetVal(p);
  }
}

void TToucanKneeSwingProgressAndCalibration::StartButton() {
  StopRoutine(kSwing);
  StartRoutine(kSwing, SwingCountdown());
}

Routine TToucanKneeSwingProgressAndCalibration::SwingCountdown() {
  for (int i = 3; i >= 1; --i) {
    startCalibrationText.Set("Starting in " + std::to_string(i) + " ...");
    co_await Seconds(1.5);
  }
  startCalibrationText.Set("SWING BOTH LEGS ON BY ONE");
  allowCalibration = true;
}

void TToucanKneeSwingProgressAndCalibration::ResetCalibrationValues() {
  currentMaxL = 0.0f;
  currentMinL = 90.0f;
  currentMaxR = 0.0f;
  // 90 like the left and the start value: a reference of 180 would cap the right knee's
  // progress at 0.5, since knee angles never exceed 90.
  currentMinR = 90.0f;
}

void TToucanKneeSwingProgressAndCalibration::RestartButton() { world().LoadScene(world().activeSceneName()); }

void TToucanKneeSwingProgressAndCalibration::ManualCalibHighLeftKnee() {
  allowCalibration = false;
  currentMinL = TToucanLeftRightKneeAngleCalculator::currentLeftKneeAngle;
}
void TToucanKneeSwingProgressAndCalibration::ManualCalibLowLeftKnee() {
  allowCalibration = false;
  currentMaxL = 0.0f;
}
void TToucanKneeSwingProgressAndCalibration::ManualCalibHighRightKnee() {
  allowCalibration = false;
  currentMinR = TToucanLeftRightKneeAngleCalculator::currentRightKneeAngle;
}
void TToucanKneeSwingProgressAndCalibration::ManualCalibLowRightKnee() {
  allowCalibration = false;
  currentMaxR = 0.0f;
}

void TToucanAutoCalibratorForSinglePerson::StartAutoCalibrationButtonCall() {
  StopRoutine(kTimed);
  StartRoutine(kTimed, Calibrate());
}

Routine TToucanAutoCalibratorForSinglePerson::Countdown(std::string what) {
  for (int i = 5; i >= 1; --i) {
    instruction.Set(what + "\n Calibrating in " + std::to_string(i) + " ..");
    co_await Seconds(1.0);
  }
}

Routine TToucanAutoCalibratorForSinglePerson::Calibrate() {
  co_await Countdown("KNEES ANGLE DOWN");
  if (leftKnee) {
    leftKnee->allowCalibration = false;
    leftKnee->currentMaxL = 0.0f;
  }
  if (rightKnee) {
    rightKnee->allowCalibration = false;
    rightKnee->currentMaxR = 0.0f;
  }
  co_await Countdown("LEFT KNEE ANGLE UP");
  if (leftKnee) leftKnee->ManualCalibHighLeftKnee();
  co_await Countdown("RIGHT KNEE ANGLE UP");
  if (rightKnee) rightKnee->ManualCalibHighRightKnee();
  instruction.Set("Calibrated!\n Starting Game ..");
  co_await Seconds(4.0);
  InvokeOnCalibrationFinish();
}

}  // namespace pp::games::common
