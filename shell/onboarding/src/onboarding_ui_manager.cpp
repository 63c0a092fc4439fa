/*
 * Slides hint panels between three positions: parked left, on screen and parked right. The manager
 * keeps no separate record of which hint is showing; its transitions read the panel's current
 * position and do nothing unless it stands where that transition starts. Callers may therefore
 * repeat a request, and one made in mid-slide is ignored. The body text is also driven by a
 * one-second poll, while two flags, for the angle and for the first finished leg, choose which
 * other hint moves with it. A separate component at the end sizes a panel from the camera's
 * aspect.
 */
#include "pp/shell/onboarding/onboarding_ui_manager.h"

#include <cmath>

#include "pp/core/object.h"

namespace pp::shell::onboarding {

QVROnboardingUIManager* QVROnboardingUIManager::instance = nullptr;

// With start and end equal, Apply gives x for whatever eased value it gets, so the panel jumps
// there without a slide.
void QVRHintPanel::Place(float x) {
  start_ = end_ = x;
  ForceState(State::Start);
}

// Both ends are set before the state is forced, because Apply reads them. The slide begins at
// `from` wherever the panel stood before.
void QVRHintPanel::Move(float from, float to) {
  start_ = from;
  end_ = to;
  ForceState(State::Start);
  PlayForward();
}

// Linear blend of the two ends: from 0 to -600 with eased 0.5 gives -300. The position is stored
// even without a binding, since the manager's guards read it.
void QVRHintPanel::Apply(float eased) {
  position_ = start_ + (end_ - start_) * eased;
  if (apply) apply(position_);
}

namespace {
// Half a unit of tolerance absorbs rounding at the end of a slide. A missing panel is at no
// position, so transitions guarded by it do nothing.
bool At(const Ref<QVRHintPanel>& p, float x) { return p && std::fabs(p->position() - x) < 0.5f; }
void MoveIf(const Ref<QVRHintPanel>& p, float from, float to) {
  if (p) p->Move(from, to);
}
void Place(QVRHintPanel* p, float x) {
  if (p) p->Place(x);
}
void Place(const Ref<QVRHintPanel>& p, float x) { Place(p.get(), x); }
}  // namespace

QVRHintPanel* QVROnboardingUIManager::CurrentLegPanel() const {
  return isOtherLegCalibrated ? liftOtherLegTween.get() : liftOneLegTween.get();
}

void QVROnboardingUIManager::PhoneIsMovingAndShowPhoneMovePanel() {
  if (At(phoneMovePanel, kHintParkedLeft)) MoveIf(phoneMovePanel, kHintParkedLeft, kHintOnScreen);
}

void QVROnboardingUIManager::PhoneIsNotMovingAndHidePhoneMovePanel() {
  if (At(phoneMovePanel, kHintOnScreen)) MoveIf(phoneMovePanel, kHintOnScreen, kHintParkedLeft);
}

void QVROnboardingUIManager::FullBodyIsNotVisibleAndTweenItToMiddle() {
  if (!At(makeBodyVisibleTweenText, kHintParkedLeft)) return;
  MoveIf(makeBodyVisibleTweenText, kHintParkedLeft, kHintOnScreen);
  Place(phonePlacementAngleTween, kHintParkedRight);
  // With a correct angle the current leg hint is the one on screen, so it leaves; otherwise the
  // angle hint does, and both leg hints are parked ready to enter from the right.
  if (isBodyCorrectAngledInTT) {
    if (QVRHintPanel* leg = CurrentLegPanel()) leg->Move(kHintOnScreen, kHintParkedRight);
    Place(phonePlacementAngleTween, kHintParkedRight);
  } else {
    MoveIf(phonePlacementAngleTween, kHintOnScreen, kHintParkedRight);
    Place(liftOneLegTween, kHintParkedRight);
    Place(liftOtherLegTween, kHintParkedRight);
  }
}

void QVROnboardingUIManager::FullBodyVisibleAndTweenItToLeft() {
  if (!At(makeBodyVisibleTweenText, kHintOnScreen)) return;
  MoveIf(makeBodyVisibleTweenText, kHintOnScreen, kHintParkedLeft);
  if (!isBodyCorrectAngledInTT) {
    MoveIf(phonePlacementAngleTween, kHintParkedRight, kHintOnScreen);
    Place(liftOneLegTween, kHintParkedRight);
    Place(liftOtherLegTween, kHintParkedRight);
  } else {
    if (QVRHintPanel* leg = CurrentLegPanel()) leg->Move(kHintParkedRight, kHintOnScreen);
    // PhoneIsBadAngleAndHideTweenOneLegLift acts only when this hint is parked left. Losing the
    // body parked it right, so without this step a later bad angle would be ignored.
    Place(phonePlacementAngleTween, kHintParkedLeft);
  }
}

void QVROnboardingUIManager::PhoneIsGoodAngleAndShowTweenOneLegLift() {
  if (!At(phonePlacementAngleTween, kHintOnScreen)) return;
  MoveIf(phonePlacementAngleTween, kHintOnScreen, kHintParkedLeft);
  if (QVRHintPanel* leg = CurrentLegPanel()) leg->Move(kHintParkedRight, kHintOnScreen);
}

void QVROnboardingUIManager::PhoneIsBadAngleAndHideTweenOneLegLift() {
  if (!At(phonePlacementAngleTween, kHintParkedLeft)) return;
  MoveIf(phonePlacementAngleTween, kHintParkedLeft, kHintOnScreen);
  if (QVRHintPanel* leg = CurrentLegPanel()) leg->Move(kHintOnScreen, kHintParkedRight);
}

void QVROnboardingUIManager::OneLegCalibratedAndNowShowOtherLegTween() {
  if (!At(liftOneLegTween, kHintOnScreen) || isOtherLegCalibrated) return;
  MoveIf(liftOneLegTween, kHintOnScreen, kHintParkedLeft);
  MoveIf(liftOtherLegTween, kHintParkedRight, kHintOnScreen);
}

void QVROnboardingUIManager::OneLegFinishedLifting() {
  if (Object* text = liftOtherLegText.get()) text->SetActive(true);
  // This must precede the flag: the transition returns early once isOtherLegCalibrated is set, and
  // the other leg's hint would not slide in.
  OneLegCalibratedAndNowShowOtherLegTween();
  isOtherLegCalibrated = true;
}

void QVROnboardingUIManager::OnSetUp() {
  if (!instance) instance = this;
}

void QVROnboardingUIManager::OnEnable() {
  // For the life of the scene: a calibration screen that hides and shows again resumes it.
  if (instance == this)
    InvokeRepeating("BodyVisibility", 1.0, 1.0, [this] { CheckBodyVisibility(); }, TimeKind::Real);
}

void QVROnboardingUIManager::OnTearDown() {
  // Only the registered manager clears the pointer, so tearing down a second one leaves the first
  // in place.
  if (instance == this) instance = nullptr;
}

// Starts at most one transition per check. If the text is still sliding neither condition holds,
// and a later check picks the change up.
void QVROnboardingUIManager::CheckBodyVisibility() {
  if (isBodyFullVisible && At(makeBodyVisibleTweenText, kHintOnScreen)) FullBodyVisibleAndTweenItToLeft();
  else if (!isBodyFullVisible && At(makeBodyVisibleTweenText, kHintParkedLeft)) FullBodyIsNotVisibleAndTweenItToMiddle();
}

// Returns false and leaves size untouched for other aspects. The limits are strict, so 0.45 falls
// in the second band; 0.5625 is 9/16, which a float holds exactly, so the equality can match.
bool QVRPanelAspectRatioResizer::SizeFor(float a, Vec2& size) {
  if (a < 0.45f) size = {880.0f, 450.0f};
  else if (a < 0.56f) size = {950.0f, 450.0f};
  else if (a == 0.5625f) size = {1185.0f, 450.0f};
  else return false;
  return true;
}

void QVRPanelAspectRatioResizer::OnUpdate() {
  if (!aspect || !setSize) return;
  Vec2 size;
  if (SizeFor(aspect(), size)) setSize(size);
}

}  // namespace pp::shell::onboarding
