// Tastes and reactions, the game manager, the arm state machine with its static holds, the
// hands and the guide arrows.
#include "pp/games/burger/burger_game.h"

#include <algorithm>
#include <cmath>

#include "pp/catalog/game_catalog.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/game_pause.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/notification_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::burger {

// --- tastes --------------------------------------------------------------------------------

Taste TasteOf(std::string_view name) {
  // The folder part is cut off first, so a folder name can't decide the taste: "Hot/bun_Sweet" is
  // Delicious, not Spicy.
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // The search is case-sensitive and the first match wins, so a name with both "Hot" and "Sweet"
  // is Spicy.
  if (name.find("Hot") != std::string_view::npos) return Taste::Spicy;
  if (name.find("Cold") != std::string_view::npos) return Taste::Cold;
  if (name.find("Disgusting") != std::string_view::npos) return Taste::Disgusting;
  if (name.find("Sweet") != std::string_view::npos) return Taste::Delicious;
  return Taste::None;
}

// None adds to no count, so an ingredient without a taste word doesn't affect the reaction.
void TasteCounts::Add(Taste t) {
  switch (t) {
    case Taste::Spicy: ++spicy; break;
    case Taste::Cold: ++cold; break;
    case Taste::Disgusting: ++disgusting; break;
    case Taste::Delicious: ++delicious; break;
    case Taste::None: break;
  }
}

// Turns the counts into one or two steps to play. A taste that beats the other three wins
// outright; otherwise the ties are tried in a fixed order.
std::vector<ReactionStep> TasteReaction(const TasteCounts& c) {
  const int s = c.spicy, k = c.cold, d = c.disgusting, l = c.delicious;
  const ReactionStep disgusting{0, "Disgusting", MonsterFx::Disgusted};
  const ReactionStep delicious{0, "Delicious", MonsterFx::LickLips};
  const ReactionStep bigBurp{0, "BigBurp", MonsterFx::LongBurp, true, 180.0f};
  const ReactionStep smallBurp{0, "SmallBurp", MonsterFx::Burp};
  // Works on a copy, so the steps above keep their delay of 0. The delay of 1.0 places the second
  // step after the first.
  auto later = [](ReactionStep st, bool down = false) {
    st.delay = 1.0;
    if (down) {
      st.moveExpressions = true;
      st.expressionsY = 45.0f;
    }
    return st;
  };
  // The comparisons are strict: 2 disgusting and 1 cold gives Disgusting, but 2 and 2 goes on to
  // the ties.
  if (d > k && d > s && d > l) return {disgusting};
  if (s > k && s > d && s > l) return {{0, "Spicy", MonsterFx::FlameBreath}};
  if (k > d && k > s && k > l) return {{0, "Cold", MonsterFx::ColdBreath}};
  if (l > s && l > k && l > d) return {delicious};
  // Each test from here on compares two counts and the first match wins, so changing the order
  // changes reactions. With all counts 0, this one fails because d equals l, and s == l gives a
  // small burp followed by Delicious.
  if (s == k && d != l) return {bigBurp};
  if (s == l) return {smallBurp, later(delicious)};
  if (s == d) return {bigBurp, later(disgusting, true)};
  if (k == l) return {smallBurp, later(delicious)};
  if (k == d) return {{0, "BigBurp", MonsterFx::None, true, 180.0f}};
  if (d != l) return {{0, "Happy", MonsterFx::None}};
  // Reached when d equals l and neither s nor k matches them, as with 0 spicy, 1 cold, 2
  // disgusting and 2 delicious.
  return {bigBurp, later(disgusting, true)};
}

// --- game manager --------------------------------------------------------------------------

namespace {
/// Whole number with thousands separators ("12,345").
std::string WithSeparators(int v) {
  // Widened before the sign is changed, because negating the lowest int would overflow.
  const std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (v < 0) out.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in "12345" that is at i = 2,
    // with 3 left. The i > 0 test keeps "123" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}
}  // namespace

void TomatoGameManager::OnSetUp() {
  // The flag is static and outlives the manager, so it is cleared both here and at teardown; a new
  // scene would otherwise look already started.
  hasGameStarted = false;
  gameState = GameState::BuildingBurger;
  best_.Load(world().preferences());
}

void TomatoGameManager::OnTearDown() { hasGameStarted = false; }

void TomatoGameManager::StartTheGameAndInvokeStartEvents() {
  if (hasGameStarted) return;
  // Set before the events, so listeners already see a running game and a second call from one of
  // them returns.
  hasGameStarted = true;
  GameFlowActions::TriggerGameStart();
  WorkoutActions::StartGame();
  NotificationActions::TriggerGameStarted();
  AnalyticsActions::TriggerTomatoStarted();
  OnGameStart.Trigger();
}

void TomatoGameManager::IncrementScore(int points) {
  currentScore += points;
  best_.Offer(world().preferences(), currentScore);  // written at once, raises the high-score event
  GameFlowActions::TriggerScoreUpdated();
  // Test mode skips only the two texts; the score, the best score and the event are already
  // handled.
  if (testMode) return;
  if (auto* u = ui.get()) {
    u->scoreText.Set(WithSeparators(currentScore));
    u->inGameTimerText.Set(WithSeparators(currentScore));
  }
}

void TomatoGameManager::FinishTheTomatoGameUsingBackButtonAndInvokeGameEndEvents() {
  // This state is set only after a game with points, so the reward can't be earned twice.
  if (gameState == GameState::GameEnded) return;
  GameFlowActions::TriggerGameFinish();
  WorkoutActions::EndGame();
  // Without points there is no reward and no OnGameEnd; the player goes straight to the meta
  // scene.
  if (currentScore <= 0) {
    hasGameStarted = false;
    if (auto* u = ui.get()) u->LoadMetaScene();
    return;
  }
  hasGameStarted = false;
  // Granted before OnGameEnd, so whatever listens to that event finds the reward already there.
  RewardSaveManager::EarnedReward(world(), itemToEarnOnComplete);
  gameState = GameState::GameEnded;
  OnGameEnd.Trigger();
}

// --- arms ----------------------------------------------------------------------------------

float ArmRangeOfMotion(const ArmRange& r, float progress) {
  // Gives a percentage: the wrist's rise divided by 90% of the distance from its rest height to
  // the shoulder. With handLow 0, shoulder 1 and handHigh 1.8, progress 0.25 gives 0.45 / 0.9 =
  // 50, and 0.5 already gives 100.
  const float p = std::clamp(std::isfinite(progress) ? progress : 0.0f, 0.0f, 1.0f);
  const float span = std::fabs(r.shoulder - r.handLow) * 0.9f;
  const float raised = std::fabs((r.handHigh - r.handLow) * p);  // the wrist above its rest height
  // Written as a negated test so that a NaN span also returns 0, as does a range with no height.
  if (!(span > 1e-6f) || !std::isfinite(raised)) return 0.0f;
  return std::clamp(raised / span, 0.0f, 1.0f) * 100.0f;
}

void HandSelectionControls::OnSetUp() {
  // Both are static and keep the last game's values unless cleared.
  leftHandProgress = rightHandProgress = 0.0f;
}

void HandSelectionControls::WriteRangeOfMotion(float percent) {
  if (rangeOfMotionValue) rangeOfMotionValue->SetVal(std::isfinite(percent) ? percent : 0.0f);
}

void HandSelectionControls::OnUpdate() {
  if (!TomatoGameManager::hasGameStarted) return;
  // Paused (the menu, or the child out of view): the arms do nothing until the game runs again.
  if (const auto* pause = common::GamePause::instance(); pause && pause->paused()) return;
  // A missing cell or a value that isn't finite reads as 0, an arm at rest.
  auto read = [](const std::shared_ptr<FloatRef>& cell) {
    const float v = cell ? cell->Value() : 0.0f;
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  };
  leftHandProgress = read(leftProgress);
  rightHandProgress = read(rightProgress);
  const float left = leftHandProgress, right = rightHandProgress;
  const float l = ArmRangeOfMotion(leftRange, left), r = ArmRangeOfMotion(rightRange, right);
  // Uses the hold flags of the previous frame, as StaticHolds runs last. In the frame a hold
  // begins, StaticHolds writes the value itself.
  WriteRangeOfMotion(_staticHoldBoth ? (l + r) / 2 : _staticHoldLeft ? l : _staticHoldRight ? r : 0.0f);
  // Must run before StaticHolds, which starts and ends holds from the raised flags set here.
  ArmState(left, right);
  StaticHolds(left, right);
}

// Turns the two progress values into events. The half and both-down events fire in each frame
// their condition holds, so listeners must tolerate repeats; the single-arm raised, cancel and
// down events fire once per change.
void HandSelectionControls::ArmState(float left, float right) {
  const float t = sliderRangeValueForItemSelection;
  if (left > 0.5f && right < 0.5f) {
    isBothFullDown = false;
    leftArmHalfRaised.Trigger();
  } else if (left < 0.5f && right > 0.5f) {
    isBothFullDown = false;
    rightArmHalfRaised.Trigger();
  }
  if (left < 0.45f && right < 0.45f) bothArmsHalfDown.Trigger();

  // Exactly at t neither test applies and the flag keeps its value.
  if (isBothFullRaised && (left < t || right < t)) isBothFullRaised = false;
  if (!isBothFullRaised && left > t && right > t) {
    isBothFullRaised = true;
    // The single flags go without a cancel event. If t is 0.8 and the right arm drops from 0.9 to
    // 0.6 while the left stays up, leftArmFullRaised fires again in that frame.
    isLeftFullRaised = isRightFullRaised = false;
  }

  // An arm is looked at only while the other isn't the raised one, so the first arm up keeps the
  // choice until it drops or both are up.
  if (!isBothFullRaised && !isRightFullRaised) {
    if (isLeftFullRaised && left < t) {
      isLeftFullRaised = false;
      leftArmCancelSelection.Trigger();
    } else if (!isLeftFullRaised && left > t) {
      isLeftFullRaised = true;
      leftArmFullRaised.Trigger();
    }
  }
  if (!isBothFullRaised && !isLeftFullRaised) {
    if (isRightFullRaised && right < t) {
      isRightFullRaised = false;
      rightArmCancelSelection.Trigger();
    } else if (!isRightFullRaised && right > t) {
      isRightFullRaised = true;
      rightArmFullRaised.Trigger();
    }
  }

  if (left < 0.2f && right < 0.2f) {
    isBothFullDown = true;
    // No flag guards this, so it repeats while both arms stay down.
    bothArmsFullDown.Trigger();
  } else {
    isBothFullDown = false;
  }
  if (left < 0.2f) {
    // The flag lets the event through once; the arm has to reach 0.2 again before it can fire
    // anew.
    if (!isLeftFullDown) {
      isLeftFullDown = true;
      leftArmFullDown.Trigger();
    }
  } else {
    isLeftFullDown = false;
  }
  if (right < 0.2f) {
    if (!isRightFullDown) {
      isRightFullDown = true;
      rightArmFullDown.Trigger();
    }
  } else {
    isRightFullDown = false;
  }
}

void HandSelectionControls::StaticHolds(float left, float right) {
  // At most one hold (left, right or both) runs at a time, and each start is paired with one end.
  const float l = ArmRangeOfMotion(leftRange, left), r = ArmRangeOfMotion(rightRange, right);
  if (isBothFullRaised) {
    // A single hold has to end before the one for both arms starts, or two would overlap.
    if (_staticHoldLeft) {
      _staticHoldLeft = false;
      log::Info("static hold left stop");
      WorkoutActions::EndStaticHold();
    }
    if (_staticHoldRight) {
      _staticHoldRight = false;
      log::Info("static hold right stop");
      WorkoutActions::EndStaticHold();
    }
    if (!_staticHoldBoth) {
      _staticHoldBoth = true;
      log::Info("static hold both start");
      // Written before the hold starts, so anything that reads the cell at that moment gets this
      // frame's value.
      WriteRangeOfMotion((l + r) / 2);
      WorkoutActions::StartStaticHold();
    }
  } else if (isLeftFullRaised && !_staticHoldBoth && !_staticHoldLeft && !_staticHoldRight) {
    _staticHoldLeft = true;
    log::Info("static hold left start");
    WriteRangeOfMotion(l);
    WorkoutActions::StartStaticHold();
  } else if (isRightFullRaised && !_staticHoldBoth && !_staticHoldLeft && !_staticHoldRight) {
    _staticHoldRight = true;
    log::Info("static hold right start");
    WriteRangeOfMotion(r);
    WorkoutActions::StartStaticHold();
  }
  // Ends are checked after starts. If one arm drops and the other stays up, this frame only ends
  // the shared hold, and the single one starts in the next frame.
  if (_staticHoldBoth && !isBothFullRaised) {
    _staticHoldBoth = false;
    log::Info("static hold both stop");
    WorkoutActions::EndStaticHold();
  }
  if (_staticHoldLeft && !isLeftFullRaised) {
    _staticHoldLeft = false;
    log::Info("static hold left stop");
    WorkoutActions::EndStaticHold();
  }
  if (_staticHoldRight && !isRightFullRaised) {
    _staticHoldRight = false;
    log::Info("static hold right stop");
    WorkoutActions::EndStaticHold();
  }
}

// --- hands ---------------------------------------------------------------------------------

void HandRaiseTransparencyController::OnSetUp() {
  // The first controller keeps the place; a second one doesn't replace it, and at teardown only
  // the owner clears it.
  if (!instance) instance.Reset(this);
}
void HandRaiseTransparencyController::OnTearDown() {
  if (instance.get() == this) instance.Reset();
}

void HandRaiseTransparencyController::OnUpdate() {
  const float p[2] = {HandSelectionControls::leftHandProgress, HandSelectionControls::rightHandProgress};
  SpriteRenderer* hands[2] = {leftHand.get(), rightHand.get()};
  for (int i = 0; i < 2; ++i) {
    SpriteRenderer* h = hands[i];
    if (!h) continue;
    Transform& t = h->object().transform();
    const Vec3 at = t.localPosition();
    // Runs in a straight line from lowY to highY: with -2 and 2, a progress of 0.25 gives -1.
    t.SetLocalPosition({at.x, lowY + (highY - lowY) * p[i], at.z});
    // A resting hand is faint; it firms up as the arm rises.
    h->color.a = 0.55f + 0.45f * p[i];
  }
}

void HandRaiseTransparencyController::Close(Side s) {
  if (SpriteRenderer* h = hand(s)) h->sprite = closedFist;
}

void HandRaiseTransparencyController::Open(Side s) {
  // A hand that still holds something keeps its fist, even when a cancel asks to open it.
  if (ShowsGrabbed(s)) return;
  if (SpriteRenderer* h = hand(s)) h->sprite = openFist;
}

bool HandRaiseTransparencyController::ShowsGrabbed(Side s) const {
  const SpriteRenderer* g = grabbed(s);
  // All three are needed: a palm that is inactive or has no sprite counts as empty. AddIngredient
  // applies the same test.
  return g && g->object().activeSelf() && g->sprite;
}

// Acts as soon as it is called, so the timing is up to the caller. Both the active flag and the
// sprite are cleared, ready for the next grab.
void HandRaiseTransparencyController::DisableLeftRightHandGrabbedAfterDelay() {
  for (Side s : {Side::Left, Side::Right}) {
    if (SpriteRenderer* g = grabbed(s)) {
      g->object().SetActive(false);
      g->sprite.reset();
    }
  }
}

// --- arrows --------------------------------------------------------------------------------

bool HandArrowIndicatorController::Completed(const Preferences& p, const char* key) { return p.GetInt(key, -1) > 0; }

void HandArrowIndicatorController::Show(bool left, bool right, bool down) {
  for (auto* a : {leftArrow.get(), rightArrow.get()}) {
    if (!a) continue;
    // The arrows are turned by 180 degrees to point down, and set back to 0 otherwise, since the
    // same two objects serve each tutorial.
    a->transform().SetLocalEulerAngles({0, 0, down ? 180.0f : 0.0f});
  }
  if (Object* p = tutorialArrowsParent.get()) p->SetActive(left || right);
  if (Object* a = leftArrow.get()) a->SetActive(left);
  if (Object* a = rightArrow.get()) a->SetActive(right);
}

void HandArrowIndicatorController::PlayIngredientTutorial() {
  // A key that was not stored reads as -1 and counts as not completed.
  if (Completed(world().preferences(), kIngredientTutorialKey)) return;
  ingredientTutorialIsPlaying = true;
  Show(true, false, false);
  Invoke("rightArrow", rightArrowMovementDelay, [this] {
    // Tested again because the tutorial may have ended during the delay.
    if (ingredientTutorialIsPlaying) Show(true, true, false);
  });
}

void HandArrowIndicatorController::AnyArmFullRaised() {
  if (!ingredientTutorialIsPlaying) return;
  ingredientTutorialIsPlaying = false;
  // Drops the pending right arrow, which has no use once an arm is up.
  CancelInvoke("rightArrow");
  Show(false, false, false);
  world().preferences().SetInt(kIngredientTutorialKey, 1);
}

void HandArrowIndicatorController::OnBurgerDone() {
  if (Completed(world().preferences(), kBurgerTutorialKey)) return;
  hamburgerTutorialIsPlaying = true;
  // The burger tutorial takes over the arrows; with this cleared, a later StopArmsDownTutorial
  // can't hide them.
  armsDownIsPlaying = false;
  Show(true, true, false);
}

void HandArrowIndicatorController::HamburgerWasEaten() {
  if (!hamburgerTutorialIsPlaying) return;
  hamburgerTutorialIsPlaying = false;
  Show(false, false, false);
  // Stored only after the burger is eaten, so leaving earlier shows the tutorial again next time.
  world().preferences().SetInt(kBurgerTutorialKey, 1);
}

void HandArrowIndicatorController::PlayArmsDownTutorial() {
  // No key is stored for this one, so it shows after each grab.
  armsDownIsPlaying = true;
  Show(true, true, true);
}

void HandArrowIndicatorController::StopArmsDownTutorial() {
  // Without this test, a restock would hide arrows that belong to another tutorial.
  if (!armsDownIsPlaying) return;
  armsDownIsPlaying = false;
  Show(false, false, false);
}

void HandArrowIndicatorController::ResetTutorial() {
  // Clears the stored progress only; a tutorial on screen carries on.
  world().preferences().DeleteKey(kIngredientTutorialKey);
  world().preferences().DeleteKey(kBurgerTutorialKey);
}

}  // namespace pp::games::burger
