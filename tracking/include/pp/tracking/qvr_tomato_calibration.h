// Automatic arm calibration of the shoulder game: the child stands inside the guide frame, lifts
// both arms above the waist and holds them still; a circle fills (after 1 s, at 0.35 per second)
// and, when full, the hands' heights become the high points and the hips the low points
// (QVRTrackingHelper::SaveCurrentAsCalibratedPoints). Moving drains the circle (orange); leaving
// the frame or dropping the arms turns it red and fades it out. After a calibration the next one
// needs both hands below the waist first.
//
// Reads QVRTrackingHelper::LatestPositions (y up), QVR_StickmanRegionBoundChecker's
// areAllRegionsGreen and the driver's pose score (must be above 0.55). Frame-loop thread only.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/render/renderer.h"
#include "pp/ui/widgets.h"

namespace pp::tracking {

class QVRTomatoCalibration : public Behaviour {
 public:
  bool canCalibrate = true;
  bool bothHandsAboveWaist = false;
  bool areBothHandsAreNearlyAtSameYHeight = false;
  bool areBothHandsNotMoving = false;
  bool hadHighCalibrationStarted = false;
  bool startCircleForwardGreenFilling = false;
  bool turnCircleRed = false;
  bool turnCircleOrange = false;
  float leftHandVelocity = 0.0f, rightHandVelocity = 0.0f;  // picture heights per sample
  Vec3 previousLeftHand{}, previousRightHand{};              // joints 15 and 16

  // Scene wiring.
  Ref<Object> calibrationArrows;  // children 0 and 1: the two arrows
  Ref<SpriteRenderer> bodyLayout;
  Ref<Object> countdownCircleParent;
  Ref<ui::Image> countdownCircleFiller;  // radial fill 0..1
  Color circleGreenFillerColor = Color::Hex(0x5ccf7a);
  Color circlrFillerTurningOffColor{1.0f, 0.3f, 0.3f, 0.0f};
  Color bodyLayoutGreen = Color::Hex(0x7bd389);
  /// Raised once per completed calibration.
  Event<> onAutoCalibrationDone;

  /// Still limit of each hand per sample (0.01), in heights of the camera picture.
  float stillLimit = 0.01f;
  /// World units of the camera picture's height (the view the joints are published in):
  /// hand velocities are measured in picture heights, so the still limit and the draining
  /// mean the same on any view size. 1 for joints in the unit square.
  float unitsPerView = 1.0f;

  float fill() const;
  bool circleShown() const;

  void OnStart() override;
  void OnUpdate() override;

 private:
  void SampleHandVelocity();
  void StartCheck();
  void StopCircle();
  void ShowArrows(bool show);
  void ShowCircle(bool show);
  void SetFill(float v);
  void Complete();
  float fill_ = 0.0f;  // without a filler image
  bool shown_ = false;
  bool havePrevious_ = false;
};

}  // namespace pp::tracking
