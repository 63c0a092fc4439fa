/*
 * Shows a hand that demonstrates the room's gestures until the player has done each one.
 * TutorialManager listens for start, finish, pause and resume events, sets a hand's targets and
 * runs a delayed routine that shows it; TutorialItem then repeats its gesture until it is hidden
 * or completed. playing_ names the hand that pausing acts on, while _canDisplayTutorial and
 * _hasWaitingTutorial carry the pause state across the delays. Progress is kept in the
 * preferences, which also decide when the poop tutorial may follow the others.
 */
#include "pp/pet/tutorial_manager.h"

#include <cmath>

#include "pp/core/preferences.h"
#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/pet/character_actions.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/room_props.h"
#include "pp/render/renderer.h"

namespace pp {

namespace {

/// Moves `t` from `from` to `to` over `seconds` of real time, smoothly in and out.
Routine MoveOver(Transform& t, Vec3 from, Vec3 to, float seconds, const Behaviour& owner) {
  // The transform and the owner are held by reference across frames, so both must outlive the
  // movement. With seconds at 0 the loop is skipped and the transform stays where it is.
  float elapsed = 0.0f;
  while (elapsed < seconds) {
    co_await NextFrame();
    // Capped at the full time, so the last step lands on the target however long the frame was.
    elapsed = std::min(seconds, elapsed + owner.world().time().unscaledDeltaTime());
    // A cosine ease: k is 0 at the start, about 0.146 after a quarter of the time, 0.5 at the
    // middle and 1 at the end.
    const float k = 0.5f - 0.5f * std::cos(3.14159265f * elapsed / seconds);
    t.SetPosition(from + (to - from) * k);
  }
}

}  // namespace

// ----- hand ------------------------------------------------------------------------------

void TutorialItem::OnSetUp() {}

bool TutorialItem::visible() const { return object().activeSelf() && !invisible_ && !isCompleted_; }

void TutorialItem::SetAlpha(float a) {
  if (auto* r = object().GetComponent<SpriteRenderer>()) r->color.a = a;
}

// Also serves as a restart: the running loop is stopped and a new one begins, which picks up the
// current targets.
void TutorialItem::Show() {
  if (isCompleted_) return;
  object().SetActive(true);
  invisible_ = false;
  SetAlpha(1.0f);
  StopRoutine("Loop");
  StartRoutine("Loop", Loop());
}

// Final for this hand, since Show and MakeVisible return at once when isCompleted_ is set.
void TutorialItem::Completed() {
  isCompleted_ = true;
  StopAllRoutines();
  object().SetActive(false);
}

// Hides through alpha and leaves the object active, unlike Completed, so the hand can come back
// through MakeVisible.
void TutorialItem::MakeInvisible() {
  invisible_ = true;
  StopRoutine("Loop");
  SetAlpha(0.0f);
}

void TutorialItem::MakeVisible() {
  if (isCompleted_) return;
  Show();
}

Routine TutorialItem::Loop() {
  Transform& t = transform();
  // Read once when the loop starts; targets changed later take effect only after another Show.
  const Vec3 from = startTarget + offset, to = endTarget + offset;
  for (;;) {
    // Each pass starts from a known position and scale, because the gestures below leave both
    // changed.
    t.SetPosition(from);
    t.SetLocalScale({1, 1, 1});
    switch (type) {
      case TutorialType::DragDrop:
        co_await RealSeconds(0.3);
        co_await MoveOver(t, from, to, 1.1f, *this);
        co_await RealSeconds(0.3);
        break;
      // Approaches the target, moves to its left side, sweeps right and left three times and ends
      // on the right. One pass takes 0.425 + 0.3 + 1.8 + 0.3 = 2.825 seconds.
      case TutorialType::Scrub: {
        co_await MoveOver(t, from, to, 0.425f, *this);
        const Vec3 a = to - Vec3{scrubHalfWidth, 0, 0}, b = to + Vec3{scrubHalfWidth, 0, 0};
        co_await MoveOver(t, to, a, 0.3f, *this);
        for (int i = 0; i < 3; ++i) {
          co_await MoveOver(t, a, b, 0.3f, *this);
          co_await MoveOver(t, b, a, 0.3f, *this);
        }
        co_await MoveOver(t, a, b, 0.3f, *this);
        break;
      }
      case TutorialType::TapHold: {
        // Press and hold (the hand shrinks a little while the balloon fills), then drag.
        for (float e = 0; e < 1.2f; e += world().time().unscaledDeltaTime()) {
          // Shrinks to 0.88 within the first 0.2 seconds, passing 0.94 at 0.1, and then holds. The
          // size stays at 0.88 through the drag until the next pass resets it.
          t.SetLocalScale(Vec3{1, 1, 1} * (1.0f - 0.12f * std::min(1.0f, e / 0.2f)));
          co_await NextFrame();
        }
        co_await MoveOver(t, from, to, 1.0f, *this);
        co_await RealSeconds(0.3);
        break;
      }
      // Two presses in place, each 0.18 seconds down and 0.32 up, so one second in all.
      case TutorialType::Tap:
        for (int i = 0; i < 2; ++i) {
          t.SetLocalScale({0.85f, 0.85f, 1});
          co_await RealSeconds(0.18);
          t.SetLocalScale({1, 1, 1});
          co_await RealSeconds(0.32);
        }
        break;
    }
    ++loops_;
    co_await RealSeconds(delayBetweenLoops);
  }
}

// ----- manager ---------------------------------------------------------------------------

void TutorialManager::OnEnable() {
  WhileEnabled(MetaTutorialActions::onStartRewardDragAndDrop.Subscribe([this](Vec3 p) { StartDragDropTutorial(p); }));
  WhileEnabled(MetaTutorialActions::onStartRewardDragAndScrub.Subscribe([this](Vec3 p) { StartSoapScrubTutorial(p); }));
  WhileEnabled(MetaTutorialActions::onStartTapHoldDrag.Subscribe([this](Vec3 p) { StartTapHoldDragTutorial(p); }));
  WhileEnabled(MetaTutorialActions::onRewardDragAndDropFinished.Subscribe([this] { FoodDragDropCompleted(); }));
  WhileEnabled(MetaTutorialActions::onScrubSoapFinished.Subscribe([this] { ScrubSoapCompleted(); }));
  WhileEnabled(MetaTutorialActions::onPoopTapFinished.Subscribe([this] { PoopTapCompleted(); }));
  WhileEnabled(MetaTutorialActions::onTapHoldDragFinished.Subscribe([this] { TapHoldDragCompleted(); }));
  // While the pet plays or drinks, the hand is taken out of view.
  WhileEnabled(CharacterActions::OnToyPlayStart.Subscribe([this] { PauseTutorial(); }));
  WhileEnabled(CharacterActions::OnDrinkStart.Subscribe([this] { PauseTutorial(); }));
  WhileEnabled(CharacterActions::OnToyPlayComplete.Subscribe([this] { ResumeTutorial(); }));
  WhileEnabled(CharacterActions::OnDrinkComplete.Subscribe([this] { ResumeTutorial(); }));
}

void TutorialManager::OnDisable() {
  // Leaving the room during the welcome still counts the introduction as seen.
  Preferences& p = world().preferences();
  if (!TutorialPlayerPrefUtils::IsIntroductionCompleted(p)) TutorialPlayerPrefUtils::PlayerOpenedAppSequenceCompleted(p);
}

void TutorialManager::OnStart() {
  Preferences& p = world().preferences();
  // Clears an active-tutorial mark that may remain in the preferences from an earlier visit.
  TutorialPlayerPrefUtils::ResetHasActiveTutorial(p);
  _canDisplayTutorial = true;
  _hasWaitingTutorial = false;
  if (!TutorialPlayerPrefUtils::IsIntroductionCompleted(p)) {
    for (auto* item : {&foodDragTutorial, &tapHoldDragTutorial, &poopTapTutorial, &soapScrubTutorial})
      if (*item) (*item)->object().SetActive(false);
    StartRoutine("Welcome", Welcome());
  }
  CheckPoopTutorial();
}

// The introduction is saved as complete only after both waits; if the manager is disabled before
// that, OnDisable saves it.
Routine TutorialManager::Welcome() {
  co_await Seconds(welcomeDelay);
  MetaTutorialActions::TriggerAppOpenedFirstTime();
  co_await Seconds(2.0);
  TutorialPlayerPrefUtils::PlayerOpenedAppSequenceCompleted(world().preferences());
  MetaTutorialActions::TriggerIntroFinished();
}

void TutorialManager::StartDragDropTutorial(Vec3 pos) {
  if (!foodDragTutorial) return;
  foodDragTutorial->startTarget = pos;
  foodDragTutorial->endTarget = petTarget;
  foodDragTutorial->transform().SetPosition(pos + foodDragTutorial->offset);
  // Set before the delay, so a pause during the wait already finds this hand. The other two start
  // methods leave it to RewardTutorial.
  playing_ = foodDragTutorial;
  StartRoutine("Reward", RewardTutorial(foodDragTutorial, tutorial_keys::kFoodDragAndDropCompleted));
}

void TutorialManager::StartSoapScrubTutorial(Vec3 pos) {
  if (!soapScrubTutorial) return;
  soapScrubTutorial->startTarget = pos;
  soapScrubTutorial->endTarget = petHeadTarget;
  StartRoutine("Reward", RewardTutorial(soapScrubTutorial, tutorial_keys::kDragAndScrubCompleted));
}

void TutorialManager::StartTapHoldDragTutorial(Vec3 pos) {
  if (!tapHoldDragTutorial) return;
  tapHoldDragTutorial->startTarget = pos;
  tapHoldDragTutorial->endTarget = petTarget;
  StartRoutine("Reward", RewardTutorial(tapHoldDragTutorial, tutorial_keys::kTapHoldDragCompleted));
}

// Shared by the three reward tutorials; flag is the preference that tells whether this one is
// already done. The hand is tested again after each wait because it may have been destroyed in the
// meantime.
Routine TutorialManager::RewardTutorial(Ref<TutorialItem> item, const char* flag) {
  Preferences& p = world().preferences();
  if (TutorialPlayerPrefUtils::IsSet(p, flag)) co_return;
  TutorialPlayerPrefUtils::SetHasActiveTutorial(p);
  co_await Seconds(foodTutorialDelay);
  if (!item) co_return;
  playing_ = item;
  if (_canDisplayTutorial) item->object().SetActive(true);
  co_await Seconds(0.1);
  if (!item) co_return;
  // Read again after the wait, since a pause may have arrived. In that case the hand is made
  // active but invisible and marked as waiting for ResumeTutorial.
  if (_canDisplayTutorial) {
    item->Show();
  } else {
    item->object().SetActive(true);
    item->MakeInvisible();
    _hasWaitingTutorial = true;
  }
}

// Called at the start and after each reward tutorial, so whichever is finished last opens the way.
// It also needs a poop on the ground, a flag set by TertiartyInteractableManager.
void TutorialManager::CheckPoopTutorial() {
  Preferences& p = world().preferences();
  if (TutorialPlayerPrefUtils::IsPoopTapCompleted(p) || !TutorialPlayerPrefUtils::PlayerHasPoopOnGround(p) ||
      !TutorialPlayerPrefUtils::IsAllRewardInteractionTutorialsCompleted(p))
    return;
  TutorialPlayerPrefUtils::SetHasActivePoopTutorial(p);
  StartRoutine("Poop", PoopTutorial());
}

Routine TutorialManager::PoopTutorial() {
  co_await Seconds(poopTapTutorialDelay);
  // The poop may have been tapped during the delay, which makes the lesson pointless.
  if (TutorialPlayerPrefUtils::IsPoopTapCompleted(world().preferences()) || !poopTapTutorial) co_return;
  // The hand taps the poop the room placed.
  auto* props = TertiartyInteractableManager::instance();
  Object* poop = props ? props->GetActivePoopTransform() : nullptr;
  if (poop) {
    // Start and end are the same because the tap gesture does not travel. Without a poop the
    // earlier targets stay.
    poopTapTutorial->startTarget = poopTapTutorial->endTarget = poop->transform().position();
    poopTapTutorial->transform().SetPosition(poop->transform().position() + poopTapTutorial->offset);
  }
  poopTapTutorial->object().SetActive(true);
  co_await Seconds(0.1);
  if (!poopTapTutorial) co_return;
  playing_ = poopTapTutorial;
  poopTapTutorial->Show();
}

void TutorialManager::FoodDragDropCompleted() {
  playing_.Reset();
  if (foodDragTutorial) foodDragTutorial->Completed();
  // Saved before CheckPoopTutorial, which reads the stored progress.
  TutorialPlayerPrefUtils::PlayerCompletedDragAndDrop(world().preferences());
  CheckPoopTutorial();
}

void TutorialManager::ScrubSoapCompleted() {
  playing_.Reset();
  // Finishing the scrub also clears any pause state, so the next hand may be shown at once.
  _canDisplayTutorial = true;
  _hasWaitingTutorial = false;
  if (soapScrubTutorial) soapScrubTutorial->Completed();
  CheckPoopTutorial();
}

void TutorialManager::TapHoldDragCompleted() {
  playing_.Reset();
  if (tapHoldDragTutorial) tapHoldDragTutorial->Completed();
  CheckPoopTutorial();
}

void TutorialManager::PoopTapCompleted() {
  playing_.Reset();
  if (poopTapTutorial) poopTapTutorial->Completed();
  Preferences& p = world().preferences();
  TutorialPlayerPrefUtils::ResetHasActivePoopTutorial(p);
  // Once this is saved, TertiaryInteractable no longer reports taps as finishing the tutorial.
  TutorialPlayerPrefUtils::PlayerCompletedPoopTap(p);
}

void TutorialManager::PauseTutorial() {
  _canDisplayTutorial = false;
  TutorialItem* item = playing_.get();
  if (!item || item->isCompleted()) return;
  item->MakeInvisible();
  // A drag-and-drop hand is let go here, while the other kinds stay in playing_ and are marked as
  // waiting.
  if (item->type == TutorialType::DragDrop) playing_.Reset();
  else _hasWaitingTutorial = true;
}

// Acts only on a hand marked as waiting. MakeVisible starts its gesture from the beginning; a
// drag-and-drop hand just loses the mark and is not shown again here.
void TutorialManager::ResumeTutorial() {
  TutorialItem* item = playing_.get();
  if (!item || item->isCompleted() || !_hasWaitingTutorial) return;
  _hasWaitingTutorial = false;
  if (item->type != TutorialType::DragDrop) item->MakeVisible();
}

TutorialManager& BuildRoomTutorials(World& w, Vec3 petTarget, Vec3 petHeadTarget) {
  Object& root = w.CreateObject("Tutorials");
  auto& manager = root.AddComponent<TutorialManager>();
  manager.petTarget = petTarget;
  manager.petHeadTarget = petHeadTarget;
  // Captures by reference, which is fine as it is called only within this function. Each hand
  // starts inactive and is switched on by its tutorial routine.
  auto hand = [&](const char* name, TutorialType type) {
    Object& o = w.CreateObject(name, &root);
    auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite("room/hand.svg"));
    r.size = {0.9f, 1.125f};
    r.sortingOrder = 400;  // above the pet, the items and the panel
    auto& item = o.AddComponent<TutorialItem>();
    item.type = type;
    o.SetActive(false);
    return Ref<TutorialItem>(&item);
  };
  manager.foodDragTutorial = hand("FoodDragTutorial", TutorialType::DragDrop);
  manager.soapScrubTutorial = hand("SoapScrubTutorial", TutorialType::Scrub);
  manager.tapHoldDragTutorial = hand("TapHoldDragTutorial", TutorialType::TapHold);
  manager.poopTapTutorial = hand("PoopTapTutorial", TutorialType::Tap);
  return manager;
}

}  // namespace pp
