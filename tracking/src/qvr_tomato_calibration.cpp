/*
 * Calibrates the arm range without a button: the player holds both hands still above the hips
 * while a circle fills. Each frame samples the hand movement, updates the waist state, lets
 * StartCheck decide whether the circle starts, stalls or closes, and then applies fill and colour
 * from the flags it left. A full circle stores the heights through QVRTrackingHelper. The bars of
 * QVR_StickmanRegionBoundChecker must all be green throughout.
 */
#include "pp/tracking/qvr_tomato_calibration.h"

#include <algorithm>
#include <cmath>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tracking_helper.h"

namespace pp::tracking {
namespace {

constexpr float kScoreToStart = 0.55f;
// Filling from empty takes about 2.9 s (1 / 0.35), after the one-second delay below.
constexpr float kFillPerSecond = 0.35f;
constexpr double kFillDelaySeconds = 1.0;
constexpr const char* kEnableFilling = "EnableFilling";

}  // namespace

using vision::blazepose::BlazePoseSample;

// The image is the source when present, so a change made to it elsewhere is picked up; fill_
// stands in without one.
float QVRTomatoCalibration::fill() const {
  if (const ui::Image* img = countdownCircleFiller.get()) return img->fillAmount;
  return fill_;
}

void QVRTomatoCalibration::SetFill(float v) {
  fill_ = std::clamp(v, 0.0f, 1.0f);  // the image keeps its fill within 0..1
  if (ui::Image* img = countdownCircleFiller.get()) img->fillAmount = fill_;
}

bool QVRTomatoCalibration::circleShown() const {
  if (const Object* o = countdownCircleParent.get()) return o->activeSelf();
  return shown_;
}

void QVRTomatoCalibration::ShowCircle(bool show) {
  shown_ = show;
  if (Object* o = countdownCircleParent.get()) o->SetActive(show);
}

void QVRTomatoCalibration::ShowArrows(bool show) {
  if (Object* o = calibrationArrows.get()) o->SetActive(show);
}

void QVRTomatoCalibration::OnStart() { havePrevious_ = false; }

// Measures how far each wrist's height moved since the last sample, as a share of unitsPerView: a
// change of 0.1 with 10 units gives 0.01. The value is per frame, not per second. The first sample
// only stores the positions, because there is nothing to compare them with.
void QVRTomatoCalibration::SampleHandVelocity() {
  if (!QVRTrackingHelper::LatestPositions) return;
  const Vec3 l = QVRTrackingHelper::Joint(BodyPoint::RIGHT_WRIST), r = QVRTrackingHelper::Joint(BodyPoint::LEFT_WRIST);
  if (havePrevious_) {
    const float unit = unitsPerView > 0 ? unitsPerView : 1.0f;
    leftHandVelocity = std::abs(l.y - previousLeftHand.y) / unit;
    rightHandVelocity = std::abs(r.y - previousRightHand.y) / unit;
  }
  previousLeftHand = l;
  previousRightHand = r;
  havePrevious_ = true;
  areBothHandsNotMoving = leftHandVelocity <= stillLimit && rightHandVelocity <= stillLimit;
}

// Cancelling the pending call matters: otherwise it would switch filling on after the attempt had
// already ended.
void QVRTomatoCalibration::StopCircle() {
  hadHighCalibrationStarted = false;
  CancelInvoke(kEnableFilling);
}

void QVRTomatoCalibration::StartCheck() {
  // A joint outside the bars ends the attempt before anything else is looked at, and the red flag
  // makes OnUpdate fade the circle out.
  if (!QVR_StickmanRegionBoundChecker::areAllRegionsGreen) {
    StopCircle();
    turnCircleOrange = false;
    startCircleForwardGreenFilling = false;
    turnCircleRed = true;
    ShowArrows(false);
    return;
  }
  if (SpriteRenderer* body = bodyLayout.get()) body->color = bodyLayoutGreen;
  if (canCalibrate && !bothHandsAboveWaist) ShowArrows(true);
  if (!hadHighCalibrationStarted)
    if (QVRTechUI* ui = QVRTechUI::Instance()) ui->SetCalibratingText("");
  if (areBothHandsNotMoving) {
    // hadHighCalibrationStarted lets this run once per attempt. Filling begins only when the
    // delayed call sets its flag, and the IsInvoking test keeps a second call from being queued.
    if (bothHandsAboveWaist && !hadHighCalibrationStarted && BlazePoseSample::score > kScoreToStart) {
      if (!startCircleForwardGreenFilling && !IsInvoking(kEnableFilling))
        Invoke(kEnableFilling, kFillDelaySeconds, [this] { startCircleForwardGreenFilling = true; });
      hadHighCalibrationStarted = true;
      turnCircleRed = false;
      turnCircleOrange = false;
      ShowCircle(true);
      return;
    }
  } else if (hadHighCalibrationStarted && canCalibrate && bothHandsAboveWaist) {
    // Movement during an attempt stops it but leaves the circle visible in orange; holding still
    // again starts a new one with a new delay.
    StopCircle();
    startCircleForwardGreenFilling = false;
    turnCircleOrange = true;
    turnCircleRed = false;
    return;
  }
  // Lowering a hand closes the circle. The turnCircleRed test keeps this from repeating every
  // frame.
  if (!bothHandsAboveWaist && !turnCircleRed) {
    StopCircle();
    turnCircleOrange = false;
    startCircleForwardGreenFilling = false;
    turnCircleRed = true;
  }
}

void QVRTomatoCalibration::OnUpdate() {
  SampleHandVelocity();
  const float dt = world().time().deltaTime();
  if (QVRTrackingHelper::LatestPositions) {
    using H = QVRTrackingHelper;
    const float l = H::RightHandYPosition(), r = H::LeftHandYPosition();
    const float lHip = H::RightWaistYPosition(), rHip = H::LeftWaistYPosition();
    // Both hands must be above their hips to enter the raised state, but one below is enough to
    // leave it. Exact equality changes nothing. Leaving also sets canCalibrate, which Complete
    // cleared, so a new calibration needs the hands lowered first.
    if (r > rHip && l > lHip) {
      if (!bothHandsAboveWaist) {
        bothHandsAboveWaist = true;
        ShowArrows(false);
      }
    } else if ((r < rHip || l < lHip) && bothHandsAboveWaist) {
      bothHandsAboveWaist = false;
      canCalibrate = true;
      ShowArrows(true);
    }
    areBothHandsAreNearlyAtSameYHeight = std::abs(r - l) < 0.5f;
    StartCheck();
  }
  // The circle's fill.
  if (hadHighCalibrationStarted && canCalibrate && circleShown() && startCircleForwardGreenFilling) {
    turnCircleRed = false;
    turnCircleOrange = false;
    SetFill(fill() + kFillPerSecond * dt);
    if (fill() >= 1.0f) Complete();
  } else {
    // Drains in proportion to the movement, so still hands lose nothing. Velocities of 0.02 and
    // 0.04 over a 0.02 s frame take away 0.03 * 15 * 0.02 = 0.009.
    SetFill(fill() + dt * (-(leftHandVelocity + rightHandVelocity) / 2.0f) * 15.0f);
  }
  // The circle's colour.
  ui::Image* filler = countdownCircleFiller.get();
  if (turnCircleRed && !turnCircleOrange && circleShown()) {
    if (filler) {
      filler->color = Color::Lerp(filler->color, circlrFillerTurningOffColor, std::min(1.0f, dt * 5.0f));
      // The circle stays visible while it fades and is hidden and emptied once its alpha is below
      // 0.2; without an image it is hidden at once.
      if (filler->color.a < 0.2f) {
        ShowCircle(false);
        SetFill(0.0f);
      }
    } else {
      ShowCircle(false);
      SetFill(0.0f);
    }
  } else if (turnCircleOrange && !turnCircleRed && circleShown()) {
    if (filler) filler->color = Color{1.0f, 150.0f / 255.0f, 0.0f, 1.0f};
  } else if (filler) {
    filler->color = circleGreenFillerColor;
  }
}

void QVRTomatoCalibration::Complete() {
  // The heights are stored before onAutoCalibrationDone fires, so its handlers already read the
  // new range.
  if (QVRTrackingHelper* h = QVRTrackingHelper::Instance()) h->SaveCurrentAsCalibratedPoints();
  // Ends the filling branch in OnUpdate, which keeps a full circle from completing again on the
  // next frame.
  canCalibrate = false;
  if (Object* arrows = calibrationArrows.get()) {
    for (int i = 0; i < 2 && i < arrows->transform().childCount(); ++i)
      arrows->transform().GetChild(i)->object().SetActive(false);
  }
  onAutoCalibrationDone.Trigger();
  BlazePoseSample::kamanFilterPasses = 15;
}

}  // namespace pp::tracking
