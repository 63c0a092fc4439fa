/*
 * Builds the leg calibration and runs it from first picture to finish. BuildLegCalibrationScreen
 * wires the camera view, guide bars, checker, cards and hints together; the screen behaviour then
 * reacts to their events. Calibration has two routes: the checker fills a ring per leg and
 * CircleFilled records knee values, or a timed countdown does the recording. Both routes meet in
 * Finish, and mode_ keeps them apart, because the completion handlers test it before acting.
 * Restart returns to the rings from either route. Closing is left to the listener of onFinished,
 * which can call Show(false).
 */
#include "pp/games/common/leg_calibration_screen.h"

#include <cmath>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/calibration_hints.h"
#include "pp/games/common/camera_movement.h"
#include "pp/games/common/knee_extension_input.h"
#include "pp/shell/onboarding/navigation_actions.h"
#include "pp/games/common/bbunny_hip_flexion_calibration_calls.h"
#include "pp/games/common/hip_flexion_calibration_actions.h"
#include "pp/games/common/hip_flexion_data.h"
#include "pp/l10n/localization.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/tracking/body_positions.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/ui/layout.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/qvr_movenet_body_data.h"
#include "pp/vision/webcam_input.h"

namespace pp::games::common {

using tracking::BodyPositions;
using tracking::QVRBodyPart;
using tracking::QVRStickmanRegionBoundCheckerMovenet;
using L = LegCalibrationLayout;

namespace {

// Palette (docs/art.md). The guide bars are the one place with red: a crossed bar must read
// at a glance as "step back in", and the soft coral keeps it friendly.
constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Color kLeaf = Color::Hex(0x7bd389);
constexpr Color kCoral = Color::Hex(0xff6b6b);
constexpr Color kCloud = Color::Hex(0xc9ccd6);
constexpr Color kSunny = Color::Hex(0xffc93c);
constexpr Color kSkyLip = Color::Hex(0x5fb3dc);

// These strings are lookup keys and fallback text at once: Translate returns the term itself when
// the world has no Localization system, so they must read well on a child's screen as they stand.
constexpr const char* kTermWholeBody = "Make sure we can see your whole body";
constexpr const char* kTermLiftOne = "Lift one leg";
constexpr const char* kTermHoldStill = "Hold still";
constexpr const char* kTermOther = "Now lift the other leg";
constexpr const char* kTermDone = "Well done!";

std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

ui::Image& AddImage(Object& o, const char* asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  // Pictures ignore pointer input by default, so a decoration lying over a button can't swallow
  // its click. A button face has to turn this back on.
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize,
                  Color color = kInk) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = color;
  return t;
}

// Used for knees as well as feet.
float FootY(QVRBodyPart p) { return BodyPositions::Get(p).y; }

}  // namespace

// --- the screen's behaviour ------------------------------------------------------------

void LegCalibrationScreen::OnEnable() {
  if (auto* c = checker.get()) {
    WhileEnabled(c->onLeftLegCircleFilled.Subscribe([this] { CircleFilled(true); }));
    WhileEnabled(c->onRightLegCircleFilled.Subscribe([this] { CircleFilled(false); }));
    // A completion that arrives after the switch to the countdown is dropped by the mode test, so
    // one calibration can't finish by both routes.
    WhileEnabled(c->onCalibrationCompleted.Subscribe([this] {
      if (mode_ == Mode::Circles) Finish();
    }));
  }
  if (auto* k = calls.get()) {
    // This is a plain assignment, not a WhileEnabled subscription, so disabling the screen doesn't
    // remove it. The Ref covers a screen that is gone, and the mode test keeps the text off the
    // card outside the countdown.
    k->debugAngle.onChanged = [this, ref = Ref<LegCalibrationScreen>(this)](const std::string& text) {
      if (ref && mode_ == Mode::Countdown)
        if (ui::Text* t = countdownText.get()) t->text = text;
    };
    WhileEnabled(k->onCalibrationEnd.Subscribe([this] {
      if (mode_ == Mode::Countdown) Finish();
    }));
  }
  if (auto* l10n = world().GetSystem<l10n::Localization>()) {
    // A language change leaves term_ the same, so SetTerm would return early. The handler
    // therefore translates the current term again and writes it directly.
    WhileEnabled(l10n->onRelocalize.Subscribe([this] {
      if (mode_ != Mode::Countdown && !term_.empty()) ShowText(Translate(world(), term_));
    }));
  }
}

void LegCalibrationScreen::ShowText(const std::string& text) {
  if (auto* t = instruction.get()) t->text = text;
}

void LegCalibrationScreen::SetTerm(const std::string& term) {
  // OnUpdate calls this every frame, so an unchanged term costs one comparison and no lookup.
  // Clearing term_ makes the next call write the text again.
  if (term == term_) return;
  term_ = term;
  ShowText(Translate(world(), term));
}

// Picks one banner term per frame, and the first match wins: both legs done, body not fully in
// view, a leg being held up, then the plain request to lift.
void LegCalibrationScreen::OnUpdate() {
  const auto* c = checker.get();
  if (mode_ != Mode::Circles || !c) return;
  if (c->isLeftCalibrated && c->isRightCalibrated) return SetTerm(kTermDone);
  // This test also guards the code below: foot positions are read further down only after Exist()
  // has passed.
  if (!BodyPositions::Exist() || !QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen || !c->isBodyVisible)
    return SetTerm(kTermWholeBody);
  // A leg clearly lifted (feet apart, or in angle mode a knee past the calibration angle)
  // whose circle is still to fill: keep it there.
  bool leftLifted = false, rightLifted = false;
  // A knee needs both a large enough angle and a lead of more than 2 over the other knee. With a
  // range of 30, knees at 35 and 34 count as neither leg lifted, while 35 and 10 count as the left
  // one. A missing angle function reads as 0, which can't lead by itself.
  if (c->isAngle) {
    const float l = c->leftKneeAngle ? c->leftKneeAngle() : 0.0f, r = c->rightKneeAngle ? c->rightKneeAngle() : 0.0f;
    leftLifted = l > c->angleRangeCalibration && l - r > 2.0f;
    rightLifted = r > c->angleRangeCalibration && r - l > 2.0f;
  } else {
    const float lf = FootY(QVRBodyPart::LeftFoot), rf = FootY(QVRBodyPart::RightFoot);
    // The gap of 0.1 is a dead zone for tracking jitter: feet 0.05 apart count as standing. The
    // two flags can't both be true, since the differences have opposite signs.
    leftLifted = rf - lf > 0.1f;
    rightLifted = lf - rf > 0.1f;
  }
  // Raising a leg that is already calibrated must not ask the child to hold still. With its flag
  // cleared, the choice falls through to the request for the other leg.
  leftLifted = leftLifted && !c->isLeftCalibrated;
  rightLifted = rightLifted && !c->isRightCalibrated;
  if (leftLifted || rightLifted) return SetTerm(kTermHoldStill);
  // Both legs done was handled at the top, so here at most one is calibrated.
  SetTerm(c->isLeftCalibrated || c->isRightCalibrated ? kTermOther : kTermLiftOne);
}

// Runs once a ring is full. One lift yields half of each leg's range: the left ring gives the left
// high and the right low, and the right ring supplies the remaining two values. Both rings are
// needed for a complete range.
void LegCalibrationScreen::CircleFilled(bool left) {
  // The knee range the leg progress uses, taken at the same moment as the foot heights: the
  // lifted leg's knee is its top, the standing leg's knee its rest.
  if (auto* k = calls.get()) {
    if (left) {
      k->ManualCalibHighLeft();
      k->ManualCalibLowRight();
    } else {
      k->ManualCalibHighRight();
      k->ManualCalibLowLeft();
    }
  }
  if (auto* c = checker.get()) {
    // The ring and the done badge share the same spot and size in the card, so the ring goes off
    // before the badge comes on.
    if (Object* circle = (left ? c->leftLegCircleParent : c->rightLegCircleParent).get()) circle->SetActive(false);
  }
  if (Object* done = (left ? leftDone : rightDone).get()) done->SetActive(true);
  // Raised after the recording and the badge change, so listeners see the finished state of this
  // side.
  onCircleFilled.Trigger(left);
  // Nothing left to choose once both sides are done.
  if (leftDone && leftDone->activeSelf() && rightDone && rightDone->activeSelf())
    if (Object* b = countdownButton.get()) b->SetActive(false);
}

void LegCalibrationScreen::UseCountdown() {
  // The switch works only from the rings; a second click or one after the finish does nothing and
  // can't schedule the timed steps twice.
  if (mode_ != Mode::Circles) return;
  mode_ = Mode::Countdown;
  term_.clear();
  if (Object* o = circles.get()) o->SetActive(false);
  if (Object* o = countdownButton.get()) o->SetActive(false);
  // The checker is stopped so that it doesn't go on filling rings behind the countdown card.
  if (auto* c = checker.get()) c->SetEnabled(false);
  if (Object* o = banner.get()) o->SetActive(false);
  if (Object* o = countdownCard.get()) o->SetActive(true);
  // The countdown records the knee range itself; the foot heights and leg lengths for the
  // range of motion are taken here at the same moments (5 s rest, 9 s left up, 15 s right up).
  Invoke("CountdownRest", 5.0, [this] { CountdownRest(); });
  // Restart cancels these steps by name, so a renamed or added step has to be changed in its list
  // too.
  Invoke("CountdownLeft", 9.0, [this] { CountdownLeftRaised(); });
  Invoke("CountdownRight", 15.0, [this] { CountdownRightRaised(); });
  // Started in the same call as the timed steps, so their 5, 9 and 15 second marks count from the
  // same moment as the countdown itself.
  if (auto* k = calls.get()) k->StartCalibration();
}

// Must run before the two raised steps, which pass on the rest heights stored here. A leg length
// is the vertical distance from knee to foot: a knee at 1.2 and a foot at 0.4 give 0.8. The
// absolute value makes the direction of the y axis irrelevant. The right leg is passed first, then
// the left.
void LegCalibrationScreen::CountdownRest() {
  restLeftFoot_ = FootY(QVRBodyPart::LeftFoot);
  restRightFoot_ = FootY(QVRBodyPart::RightFoot);
  HipFlexionCalibrationActions::TriggerLegLengthRecorded(std::fabs(FootY(QVRBodyPart::RightKnee) - restRightFoot_),
                                                         std::fabs(FootY(QVRBodyPart::LeftKnee) - restLeftFoot_));
}

void LegCalibrationScreen::CountdownLeftRaised() {
  HipFlexionCalibrationActions::TriggerRightHighComplete(FootY(QVRBodyPart::LeftFoot), restRightFoot_);
}

void LegCalibrationScreen::CountdownRightRaised() {
  HipFlexionCalibrationActions::TriggerLeftHighComplete(FootY(QVRBodyPart::RightFoot), restLeftFoot_);
}

void LegCalibrationScreen::Finish() {
  // The mode changes before anyone is told, so a listener that asks for mode() gets Finished, and
  // a further completion event fails the mode tests instead of finishing again.
  mode_ = Mode::Finished;
  onFinished.Trigger();
  shell::onboarding::QVRNavigationActions::TriggerCalibrationCompleted();
}

// Returns to the rings from any mode, undoing what CircleFilled and UseCountdown switched.
void LegCalibrationScreen::Restart() {
  mode_ = Mode::Circles;
  term_.clear();
  // A step left pending would fire during the new attempt and report heights taken at a random
  // moment.
  for (const char* n : {"CountdownRest", "CountdownLeft", "CountdownRight"}) CancelInvoke(n);
  if (auto* k = calls.get()) {
    // The countdown in the calls component runs separately from the steps cancelled above and has
    // to be stopped by itself. Stopping comes before the reset, so the routine can't write into
    // the values just cleared.
    k->StopRoutine("countdown");
    k->ResetToPreCalibrationState();
  }
  for (Object* o : {leftDone.get(), rightDone.get()})
    if (o) o->SetActive(false);
  for (Object* o : {circles.get(), banner.get()})
    if (o) o->SetActive(true);
  // Angle mode has no countdown, so the button stays hidden there, as the builder left it.
  if (Object* b = countdownButton.get(); b && checker && !checker->isAngle) b->SetActive(true);
  if (Object* o = countdownCard.get()) o->SetActive(false);
  if (auto* c = checker.get()) {
    c->SetEnabled(true);
    c->ResetCalibrationValues();
  }
}

// Switches the guide bars with their checker, and the canvas. The camera view, the leg input and
// this behaviour sit on other objects, so they carry on while the screen is hidden and its
// subscriptions stay in place.
void LegCalibrationScreen::Show(bool visible) {
  for (Object* o : {worldRoot.get(), canvasRoot.get()})
    if (o) o->SetActive(visible);
}

// --- building ----------------------------------------------------------------------------

namespace {

/// One side's card: title, ring with its radial filler (the circle object the checker
/// watches, named "LeftLegCircle" / "RightLegCircle") and the "done" badge.
void BuildCircleCard(Object& parent, bool left, BBunnyAutoCalibrationChecker& checker, LegCalibrationScreen& screen,
                     World& w) {
  // The side is both a prefix for object names and the translation key of the title.
  const char* side = left ? "Left" : "Right";
  const float x = left ? -L::kCardCenter.x : L::kCardCenter.x;
  auto& card = ui::CreateRect(parent, std::string(side) + "LegCard", {0.5f, 0.5f}, {x, L::kCardCenter.y}, L::kCardSize);
  AddImage(card.object(), "ui/panel.svg", ui::ImageType::Sliced);
  AddText(card.object(), (std::string(side) + "LegTitle").c_str(), Translate(w, side), {0.5f, 1.0f}, {0, -58}, {440, 76},
          52);

  auto& circle = ui::CreateRect(card.object(), std::string(side) + "LegCircle", {0.5f, 0.5f}, {0, -52}, {216, 216});
  AddImage(circle.object(), "ui/progress_ring_back.svg");
  auto& fillerRect = ui::CreateStretched(circle.object(), std::string(side) + "LegCircleFiller");
  auto& filler = AddImage(fillerRect.object(), "ui/hold_ring_fill.svg", ui::ImageType::Filled);
  filler.fillMethod = ui::FillMethod::Radial360;
  filler.fillOrigin = ui::FillOrigin::Top;
  filler.fillClockwise = true;
  filler.fillAmount = 0.0f;
  // Read at build time, so the checker's colours have to be set before the cards are made.
  filler.color = checker.circleGreenFillerColor;

  auto& done = ui::CreateRect(card.object(), std::string(side) + "LegDone", {0.5f, 0.5f}, {0, -52}, {216, 216});
  AddImage(done.object(), "ui/progress_ring_back.svg");
  auto& ring = ui::CreateStretched(done.object(), "GoldRing");
  AddImage(ring.object(), "ui/progress_ring.svg");
  auto& badge = ui::CreateRect(done.object(), "Badge", {0.5f, 0.5f}, {0, 0}, {112, 112});
  AddImage(badge.object(), "ui/button_round_green.svg");
  auto& check = ui::CreateRect(badge.object(), "Check", {0.5f, 0.5f}, {0, 4}, {64, 64});
  AddImage(check.object(), "icons/check.svg");
  done.object().SetActive(false);

  // The checker drives the ring and its filler, while the screen owns the switch to the badge;
  // this is where both get their references.
  if (left) {
    checker.leftLegCircleParent.Reset(&circle.object());
    checker.leftLegCircleFiller.Reset(&filler);
    screen.leftDone.Reset(&done.object());
  } else {
    checker.rightLegCircleParent.Reset(&circle.object());
    checker.rightLegCircleFiller.Reset(&filler);
    screen.rightDone.Reset(&done.object());
  }
}

// Positions are relative to the parent, whose origin is the centre of the camera view. The
// returned reference lets the bounds checker recolour the bar.
Ref<SpriteRenderer> Bar(World& w, Object& parent, const char* name, Vec2 pos, Vec2 size, bool vertical) {
  auto& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& r = o.AddComponent<SpriteRenderer>(
      Assets::GetSprite(vertical ? "ui/guide_bar_vertical.svg" : "ui/guide_bar_horizontal.svg"));
  r.size = size;
  r.sortingOrder = 20;
  r.color = kLeaf;
  return Ref<SpriteRenderer>(&r);
}

// webcam may be null when no pose driver was asked for; the hints are still built, without the
// watch for a moving camera.
void BuildHints(World& w, Object& root, LegCalibrationScreen& screen, BBunnyAutoCalibrationChecker& checker,
                vision::WebCamInput* webcam) {
  auto& manager = BuildCalibrationHintPanels(w, root, HintTerms{});
  // "Keep the computer still" while the camera picture shifts as a whole.
  if (webcam) {
    auto& movement = webcam->object().AddComponent<CameraMovementWatch>();
    movement.input.Reset(webcam);
    movement.manager.Reset(&manager);
  }
  auto& driver = manager.object().AddComponent<LegCalibrationHints>();
  driver.screen.Reset(&screen);
  driver.checker.Reset(&checker);
  driver.manager.Reset(&manager);
}

}  // namespace

void LegCalibrationHints::OnEnable() {
  using shell::onboarding::QVRNavigationActions;
  // Opens the pair that Finish closes with TriggerCalibrationCompleted.
  QVRNavigationActions::TriggerCalibrationStarted();
  if (auto* s = screen.get())
    WhileEnabled(s->onCircleFilled.Subscribe([this](bool) {
      // Which side was filled doesn't matter to the hints. The flag test stops the call once the
      // manager has the other leg marked as calibrated.
      if (auto* m = manager.get(); m && !m->isOtherLegCalibrated) m->OneLegFinishedLifting();
    }));
  // The knee game's posture check: sideways is the right "angle" of the child to the camera.
  WhileEnabled(TToucanBodyAngleCalculator::onPhoneGoodAngle.Subscribe([this] {
    if (auto* m = manager.get()) m->PhoneIsGoodAngleAndShowTweenOneLegLift();
  }));
  WhileEnabled(TToucanBodyAngleCalculator::onPhoneBadAngle.Subscribe([this] {
    if (auto* m = manager.get()) m->PhoneIsBadAngleAndHideTweenOneLegLift();
  }));
}

// Feeds the hint manager the current state every frame. It doesn't decide which hint to show, it
// only passes on flags and texts.
void LegCalibrationHints::OnUpdate() {
  auto* m = manager.get();
  auto* c = checker.get();
  if (!m || !c) return;
  if (screen && screen->mode() != LegCalibrationScreen::Mode::Circles) {
    // finished_ is a latch: the panels are parked once, on the first frame outside the rings, and
    // not placed anew every frame.
    if (!finished_) {  // the countdown or the end: the hints make room
      finished_ = true;
      for (auto* p : {m->phoneMovePanel.get(), m->makeBodyVisibleTweenText.get(), m->phonePlacementAngleTween.get()})
        if (p) p->Place(shell::onboarding::kHintParkedLeft);
      for (auto* p : {m->liftOneLegTween.get(), m->liftOtherLegTween.get()})
        if (p) p->Place(shell::onboarding::kHintParkedRight);
    }
    // Body visibility is no longer measured here after the rings, so the flag is held at true.
    m->isBodyFullVisible = true;
    return;
  }
  // These are the same three conditions the screen uses for its whole body term. Change both
  // together, or the banner and the hints will disagree.
  m->isBodyFullVisible = BodyPositions::Exist() && QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen && c->isBodyVisible;
  // The hint texts copy the banner, so they also follow a change of language without a handler of
  // their own.
  if (auto* banner = screen ? screen->instruction.get() : nullptr) {
    for (Object* o : {m->liftOneLegText.get(), m->liftOtherLegText.get()})
      if (auto* t = o ? o->GetComponent<ui::Text>() : nullptr) t->text = banner->text;
  }
  // A missing angle function counts as a wrong body angle, not as a right one.
  if (c->isAngle) m->isBodyCorrectAngledInTT = c->isCorrectBodyAngle && c->isCorrectBodyAngle();
}

// Creates all objects in the given world and returns plain pointers to the components the caller
// needs. The order matters: the checker and its colours come before the cards, and the hints come
// last because they need the screen, the checker and the webcam.
LegCalibrationParts BuildLegCalibrationScreen(World& w, const LegCalibrationOptions& o) {
  LegCalibrationParts parts;
  // The caller may pass in its own values to share them with other code; otherwise fresh ones are
  // made. Either way the same objects go to the calls component and back to the caller.
  parts.leftLegVal = o.leftLegVal ? o.leftLegVal : std::make_shared<FloatRef>("LeftLegVal");
  parts.rightLegVal = o.rightLegVal ? o.rightLegVal : std::make_shared<FloatRef>("RightLegVal");

  // The leg input that lives on after the screen closes.
  Object& legInput = w.CreateObject("LegInput");
  parts.data = &legInput.AddComponent<HipFlexionData>();
  parts.calls = &legInput.AddComponent<BBunnyHipFlexionCalibrationCalls>();
  parts.calls->leftLegVal = parts.leftLegVal;
  parts.calls->rightLegVal = parts.rightLegVal;

  // The camera view: a square, the part of the frame the model sees, mirrored like a mirror.
  Object& viewObj = w.CreateObject("LegCameraView");
  viewObj.transform().SetLocalPosition({L::kViewCenter.x, L::kViewCenter.y, 0});
  const float h = L::kViewSize * 0.5f;
  auto& backdrop = w.CreateObject("LegCameraBackdrop", &viewObj).AddComponent<SpriteRenderer>(
      Assets::GetSprite("ui/camera_backdrop.svg"));  // shown until the first camera picture
  backdrop.size = {L::kViewSize, L::kViewSize};
  backdrop.sortingOrder = -1;
  parts.view = &viewObj.AddComponent<vision::CameraView>();
  parts.view->size = {L::kViewSize, L::kViewSize};

  // The guide bars, symmetric about the view's centre (the vertical test relies on it).
  Object& worldRoot = w.CreateObject("LegCalibrationWorld");
  worldRoot.transform().SetLocalPosition({L::kViewCenter.x, L::kViewCenter.y, 0});
  // e is the distance from the centre to a bar. With a view of 8 and an inset of 0.5, e is 3.5 and
  // len is 6.4, so a bar ends at 3.2 and leaves a gap of 0.3 before the corner.
  const float e = h - L::kBarInset;
  const float len = 2.0f * e - 0.6f;
  auto& bounds = worldRoot.AddComponent<QVRStickmanRegionBoundCheckerMovenet>();
  bounds.overlappingRegionColor = kCoral;
  bounds.correctPositionColor = kLeaf;
  bounds.rightRegion = Bar(w, worldRoot, "RightRegion", {e, 0}, {0.2f, len}, true);
  bounds.leftRegion = Bar(w, worldRoot, "LeftRegion", {-e, 0}, {0.2f, len}, true);
  bounds.topRegion = Bar(w, worldRoot, "TopRegion", {0, e}, {len, 0.2f}, false);
  bounds.bottomRegion = Bar(w, worldRoot, "BottomRegion", {0, -e}, {len, 0.2f}, false);
  bounds.allRegions = {bounds.rightRegion, bounds.leftRegion, bounds.topRegion, bounds.bottomRegion};
  parts.bounds = &bounds;

  // Placed on the same root as the bars, so Show(false) stops the checking along with the picture.
  auto& checker = worldRoot.AddComponent<BBunnyAutoCalibrationChecker>();
  checker.isAngle = o.angleMode;
  checker.maxTimeInSecondsToFillCircle = o.fillSeconds;
  checker.circleGreenFillerColor = kLeaf;
  checker.circleFillerTurningOffColor = kCloud;
  parts.checker = &checker;

  vision::WebCamInput* webcam = nullptr;
  // Without the driver webcam stays null, and body positions have to come from some other source.
  if (o.withPoseDriver) {
    Object& pose = w.CreateObject("MoveNet");
    webcam = &pose.AddComponent<vision::WebCamInput>();
    webcam->isFrontFacing = true;
    auto& driver = pose.AddComponent<vision::MoveNetSinglePoseSample>();
    driver.fileName = o.modelFile;
    driver.cameraView.Reset(parts.view);
    driver.normalThickness = 0.06f;
    driver.drawLinesColor = kSunny;
    pose.AddComponent<vision::QVRMoveNetBodyData>();
    parts.driver = &driver;
  }

  // The canvas: frame around the view, instruction banner, circles, countdown button.
  auto& canvas = ui::CreateCanvas(w, "LegCalibrationCanvas", L::kReference);
  parts.canvas = &canvas;
  Object& root = canvas.object();
  // The screen gets an object outside both roots that Show switches. On the canvas it would
  // disable itself and lose its subscriptions when hidden.
  auto& screen = w.CreateObject("LegCalibrationScreen").AddComponent<LegCalibrationScreen>();
  parts.screen = &screen;
  screen.checker.Reset(&checker);
  screen.calls.Reset(parts.calls);
  screen.worldRoot.Reset(&worldRoot);
  screen.canvasRoot.Reset(&root);

  // The frame around the view stays with the view when the screen closes.
  auto& frameCanvas = ui::CreateCanvas(w, "LegCameraFrameCanvas", L::kReference);
  frameCanvas.sortingOrder = -1;
  // Converts world units to canvas units so that the frame fits the view. With a view of 8 and 100
  // canvas units per world unit this is 800, and the frame of 840 sticks out by 20 on each side.
  const float viewCanvas = L::kViewSize * L::kUnits;
  auto& frame = ui::CreateRect(frameCanvas.object(), "CameraFrame", {0.5f, 0.5f}, {L::kViewCenter.x * L::kUnits, L::kViewCenter.y * L::kUnits},
                               {viewCanvas + 40, viewCanvas + 40});
  AddImage(frame.object(), "ui/camera_frame.svg", ui::ImageType::Sliced);

  // Right of the scene's home button (top left).
  auto& banner = ui::CreateRect(root, "InstructionBanner", {0.5f, 1.0f}, {90, -128}, {860, 168});
  AddImage(banner.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  // Starts empty; the first OnUpdate in the ring mode fills it through SetTerm.
  auto& text = AddText(banner.object(), "InstructionText", "", {0.5f, 0.5f}, {0, 6}, {780, 150}, 44);
  text.lineSpacing = 0.9f;
  screen.instruction.Reset(&text);
  screen.banner.Reset(&banner.object());

  auto& countdown = ui::CreateRect(root, "CountdownCard", {0.5f, 0.5f}, {0, L::kCardCenter.y}, {1036, L::kCardSize.y});
  AddImage(countdown.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& countdownText = AddText(countdown.object(), "CountdownText", "", {0.5f, 0.5f}, {0, 4}, {940, 360}, 64);
  countdownText.lineSpacing = 1.05f;
  screen.countdownCard.Reset(&countdown.object());
  screen.countdownText.Reset(&countdownText);
  // Built hidden, and shown by UseCountdown in the place of the two leg cards.
  countdown.object().SetActive(false);

  // A common parent lets both cards be switched with one call.
  auto& circles = ui::CreateStretched(root, "Circles");
  BuildCircleCard(circles.object(), true, checker, screen, w);
  BuildCircleCard(circles.object(), false, checker, screen, w);
  screen.circles.Reset(&circles.object());

  auto& button = ui::CreateRect(root, "CountdownButton", {0.5f, 0.0f}, {0, 86}, {640, 128});
  auto& face = AddImage(button.object(), "ui/button_blue.svg", ui::ImageType::Sliced);
  face.raycastTarget = true;
  auto& b = button.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&face);
  AddText(button.object(), "CountdownLabel", Translate(w, "Use a countdown"), {0.5f, 0.5f}, {0, 6}, {580, 110}, 44,
          Color::White());
  Ref<LegCalibrationScreen> ref(&screen);
  // Subscribed for the life of the screen, because this runs outside OnEnable, where WhileEnabled
  // is used. The label ignores pointer input, so clicks on it reach the face.
  screen.WhileAlive(b.onClick.Subscribe([ref] {
    if (ref) ref->UseCountdown();
  }));
  screen.countdownButton.Reset(&button.object());
  // The countdown measures standing knee heights: the knee game has its own timed calibration.
  if (o.angleMode) button.object().SetActive(false);
  BuildHints(w, root, screen, checker, webcam);
  return parts;
}

}  // namespace pp::games::common
