// The sliding hint panels of a camera game's calibration: "stop moving the computer", "show
// your whole body", "fix the angle", "lift one leg" and "now the other leg".
//
// Positions are horizontal offsets in hint units: 0 on screen, -775 parked off screen to the
// left, 775 to the right. A panel's `apply` (scene binding) writes the offset to whatever it
// moves (a canvas rectangle, a world object), scaled as the scene needs so that +-775 is
// outside the view. Each operation acts only while its panel stands where the table of moves
// says, so repeated calls (a check that reports every frame) move a panel once.
#pragma once

#include <functional>
#include <memory>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/render/renderer.h"
#include "pp/tween/two_state.h"

namespace pp::shell::onboarding {

inline constexpr float kHintOnScreen = 0.0f;
inline constexpr float kHintParkedLeft = -775.0f;
inline constexpr float kHintParkedRight = 775.0f;

/// One sliding panel: a two-state move whose start and end are set by each movement.
class QVRHintPanel final : public tween::TwoStateAnimation {
 public:
  /// Writes the panel's offset (hint units).
  std::function<void(float)> apply;

  float position() const { return position_; }
  /// Jumps to `x` (a running move stops).
  void Place(float x);
  /// Sets the move's start and end, forces it closed (at the start) and plays it.
  void Move(float from, float to);

 protected:
  void Apply(float eased) override;

 private:
  float start_ = kHintParkedLeft;
  float end_ = kHintParkedLeft;
  float position_ = kHintParkedLeft;
};

class QVROnboardingUIManager final : public Behaviour {
 public:
  Ref<QVRHintPanel> phoneMovePanel;
  Ref<QVRHintPanel> makeBodyVisibleTweenText;
  Ref<QVRHintPanel> phonePlacementAngleTween;
  Ref<QVRHintPanel> liftOneLegTween;
  Ref<QVRHintPanel> liftOtherLegTween;
  Ref<Object> liftOneLegText;
  Ref<Object> liftOtherLegText;

  /// The first manager of a scene (null when none lives).
  static QVROnboardingUIManager* instance;

  /// Written by the knee game's posture check.
  bool isBodyCorrectAngledInTT = true;
  bool isOtherLegCalibrated = false;
  /// Written by the leg game's body-in-frame check.
  bool isBodyFullVisible = true;

  void PhoneIsMovingAndShowPhoneMovePanel();
  void PhoneIsNotMovingAndHidePhoneMovePanel();
  void FullBodyIsNotVisibleAndTweenItToMiddle();
  void ActivateMakeBodyVisibleText() { FullBodyIsNotVisibleAndTweenItToMiddle(); }
  void FullBodyVisibleAndTweenItToLeft();
  void DeactivateMakeVisibleBodyText() { FullBodyVisibleAndTweenItToLeft(); }
  void PhoneIsGoodAngleAndShowTweenOneLegLift();
  void PhoneIsBadAngleAndHideTweenOneLegLift();
  void OneLegCalibratedAndNowShowOtherLegTween();
  void OneLegFinishedLifting();

  /// The leg panel in use: the other leg's once the first leg is calibrated.
  QVRHintPanel* CurrentLegPanel() const;

  void OnSetUp() override;
  void OnEnable() override;
  void OnTearDown() override;

 private:
  void CheckBodyVisibility();
};

/// Sizes a panel for the camera's aspect (width / height): below 0.45 880 x 450, from 0.45 to
/// below 0.56 950 x 450, exactly 0.5625 1185 x 450; other aspects leave it as it is.
class QVRPanelAspectRatioResizer final : public Behaviour {
 public:
  /// Scene binding: the camera aspect now, and where the size goes.
  std::function<float()> aspect;
  std::function<void(Vec2)> setSize;
  /// The size for an aspect, or false to leave the panel alone.
  static bool SizeFor(float aspect, Vec2& size);
  void OnUpdate() override;
};

}  // namespace pp::shell::onboarding
