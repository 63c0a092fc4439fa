/*
 * Builds five sliding hint rows and steers them while the arm calibration runs.
 * BuildCalibrationHintPanels creates the rows under the canvas and hands them to an onboarding
 * manager. ArmCalibrationHints::OnUpdate then reads the region checker, the angle marker and the
 * calibration screen, writes the result into the manager's flags, and calls its transitions when
 * something changes. Disabling the component parks the rows and resets the flags, so the next
 * calibration starts from the same state as the first.
 */
#include "pp/games/common/calibration_hints.h"

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::games::common {

using shell::onboarding::kHintParkedLeft;
using shell::onboarding::kHintParkedRight;
using shell::onboarding::QVRHintPanel;
using shell::onboarding::QVROnboardingUIManager;

namespace {

constexpr Color kInk = Color::Hex(0x3d2c8d);

std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

// A panel that does not exist counts as parked, so a missing row cannot hold back the angle hints
// in OnUpdate.
bool Parked(const QVRHintPanel* p) { return !p || p->position() == kHintParkedLeft; }

// The two lists must match the start sides given in BuildCalibrationHintPanels: leg rows wait on
// the right, the others on the left.
void ParkAll(QVROnboardingUIManager& m) {
  for (auto* p : {m.phoneMovePanel.get(), m.makeBodyVisibleTweenText.get(), m.phonePlacementAngleTween.get()})
    if (p) p->Place(kHintParkedLeft);
  for (auto* p : {m.liftOneLegTween.get(), m.liftOtherLegTween.get()})
    if (p) p->Place(kHintParkedRight);
}

}  // namespace

QVROnboardingUIManager& BuildCalibrationHintPanels(World& w, Object& canvasRoot, const HintTerms& terms) {
  auto& hints = w.CreateObject("CalibrationHints", &canvasRoot);
  auto& manager = hints.AddComponent<QVROnboardingUIManager>();
  auto panel = [&](const std::string& name, const char* term, float start) -> QVRHintPanel& {
    auto& rect = ui::CreateRect(hints, name, {0.5f, 1.0f}, {90, -128}, {860, 168});
    auto& back = rect.object().AddComponent<ui::Image>(Assets::GetSprite("ui/panel_header.svg"));
    back.type = ui::ImageType::Sliced;
    back.raycastTarget = false;
    auto& textRect = ui::CreateRect(rect.object(), name + "Text", {0.5f, 0.5f}, {0, 6}, {780, 150});
    auto& text = textRect.object().AddComponent<ui::Text>(Translate(w, term), 44.0f);
    text.color = kInk;
    text.lineSpacing = 0.9f;
    auto& p = rect.object().AddComponent<QVRHintPanel>();
    p.SetDuration(0.425f);
    Ref<ui::RectTransform> r(&rect);
    // Maps the panel's position to an anchored x, leaving y alone: 0 gives 90, the place the rect
    // was created at, and 100 gives 250. The Ref lets the callback do nothing once the rect is
    // gone.
    p.apply = [r](float x) {
      if (auto* t = r.get()) t->anchoredPosition = {90.0f + 1.6f * x, t->anchoredPosition.y};
    };
    p.Place(start);
    return p;
  };
  manager.phoneMovePanel.Reset(&panel("HintStopMoving", terms.stopMoving, kHintParkedLeft));
  manager.makeBodyVisibleTweenText.Reset(&panel("HintWholeBody", terms.wholeBody, kHintParkedLeft));
  manager.phonePlacementAngleTween.Reset(&panel("HintFixAngle", terms.fixAngle, kHintParkedLeft));
  manager.liftOneLegTween.Reset(&panel("HintLiftOne", terms.liftOne, kHintParkedRight));
  manager.liftOtherLegTween.Reset(&panel("HintLiftOther", terms.liftOther, kHintParkedRight));
  // The text objects are found by name, as the lambda above appends "Text" to the row's name.
  // Renaming a row here without its lookup would leave the banner text uncopied in OnUpdate.
  manager.liftOneLegText.Reset(w.FindIncludingInactive("HintLiftOneText"));
  manager.liftOtherLegText.Reset(w.FindIncludingInactive("HintLiftOtherText"));
  return manager;
}

// --- the arm calibration's hints ------------------------------------------------------------

bool ArmCalibrationHints::BodyInFrame() const {
  // A bar showing the overlap colour means the body touches that edge, so the colour itself is the
  // signal and is compared exactly. Missing bars are skipped, but without tracked positions or a
  // checker the body counts as out of frame.
  const tracking::QVR_StickmanRegionBoundChecker* b = bounds.get();
  if (!tracking::QVRTrackingHelper::LatestPositions || !b) return false;
  for (const auto& bar : {b->leftRegion, b->rightRegion, b->topRegion})
    if (const SpriteRenderer* r = bar.get(); r && r->color == b->overlappingRegionColor) return false;
  return true;
}

void ArmCalibrationHints::OnDisable() {
  // The screen closed (its canvas hides): the game takes over, and a later calibration starts
  // the hints afresh with one arm.
  if (QVROnboardingUIManager* m = manager.get()) {
    ParkAll(*m);
    m->isOtherLegCalibrated = false;
    m->isBodyFullVisible = true;
  }
  angleGood_ = true;
}

void ArmCalibrationHints::OnUpdate() {
  QVROnboardingUIManager* m = manager.get();
  const ArmCalibrationScreen* s = screen.get();
  if (!m || !s) return;
  const bool inFrame = BodyInFrame();
  // No marker, or a hidden one, means the angle is good.
  const bool angleGood = !(angleMarker && angleMarker->activeSelf());
  m->isBodyFullVisible = inFrame;
  m->isBodyCorrectAngledInTT = angleGood;
  // The angle rows while the body is seen (the body watch handles the angle on its return).
  if (inFrame && Parked(m->makeBodyVisibleTweenText.get()) && angleGood != angleGood_) {
    // angleGood_ holds the last angle acted on, so each transition is called once per change and
    // not on each frame.
    angleGood_ = angleGood;
    if (angleGood) m->PhoneIsGoodAngleAndShowTweenOneLegLift();
    else m->PhoneIsBadAngleAndHideTweenOneLegLift();
  } else if (!inFrame) {
    // Out of frame the angle is recorded without a transition. If the body is back but its row is
    // not parked yet, neither branch runs and the change waits until it is.
    angleGood_ = angleGood;
  }
  // One arm above its hip: the other arm's hint takes over (once per calibration).
  if (inFrame && angleGood && !m->isOtherLegCalibrated && s->handsUp() > 0) m->OneLegFinishedLifting();
  // The arm hints carry the banner's instruction (raise one arm, the other, hold still).
  if (ui::Text* banner = s->instruction.get()) {
    // Copied on each update, so the terms given at build time last just until a banner is there to
    // replace them.
    for (Object* o : {m->liftOneLegText.get(), m->liftOtherLegText.get()})
      if (auto* t = o ? o->GetComponent<ui::Text>() : nullptr) t->text = banner->text;
  }
}

}  // namespace pp::games::common
