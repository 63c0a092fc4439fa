/*
 * Tracks which needs the pet has and shows one of them in a thought bubble. On start the needs are
 * worked out from the stored care dates; afterwards the care methods clear a need, store the new
 * date and refresh or hide the bubble. UpdateThoughtBubble gathers needs, earned rewards and
 * tutorial progress, lets ChooseShownNeed decide, and passes the result to Show or HideBubble. The
 * _canShowBubble flag holds the bubble back while the pet drinks.
 */
#include "pp/pet/pet_state_manager.h"

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/cleanable.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/tween/tween.h"
#include "pp/workouts/notification_actions.h"

namespace pp {

namespace {
constexpr float kBubbleShownScale = 1.25f;
// Tiny rather than zero: the bubble is shrunk out of sight, not deactivated.
constexpr float kBubbleHiddenScale = 0.0001f;

// Raised from Show, so a refresh that picks the same need again raises its notification again.
void RaiseNeedShown(PetNeed n) {
  switch (n) {
    case PetNeed::Food: NotificationActions::TriggerPetHungry(); break;
    case PetNeed::Toy: NotificationActions::TriggerPetBored(); break;
    case PetNeed::Cleaning: NotificationActions::TriggerPetDirty(); break;
    case PetNeed::Balloon: NotificationActions::TriggerPetWantBalloon(); break;
    case PetNeed::Drink: NotificationActions::TriggerPetGotThirsty(); break;
  }
}
void RaiseCared(PetNeed n) {
  switch (n) {
    case PetNeed::Food: NotificationActions::TriggerPetFed(); break;
    case PetNeed::Toy: NotificationActions::TriggerPetPlayed(); break;
    case PetNeed::Cleaning: NotificationActions::TriggerPetCleaned(); break;
    case PetNeed::Balloon: NotificationActions::TriggerPetPlayedWithBalloon(); break;
    case PetNeed::Drink: NotificationActions::TriggerPetDrinkWater(); break;
  }
}
}  // namespace

void PetStateManager::OnEnable() {
  WhileEnabled(MetaTutorialActions::onPoopTapFinished.Subscribe([this] { UpdateThoughtBubbleWithDelay(); }));
}

void PetStateManager::OnStart() {
  _canShowBubble = true;
  // One reading of the clock serves the whole loop, so the needs are judged against the same
  // moment.
  const LocalDateTime now = QVRDateTimeHelper::Now(world().wallClock());
  const auto interval = std::chrono::hours(MetaSettingsManager::PetNeedIntervalH()) +
                        std::chrono::minutes(MetaSettingsManager::PetNeedIntervalm());
  for (const PetNeedInfo& info : kPetNeeds)
    needs_[static_cast<size_t>(info.need)] = pet_care::IsNeedDue(world().preferences(), info.dateKey, now, interval);
  Invoke("UpdateThoughtBubble", 0.2, [this] { UpdateThoughtBubble(); });
  if (Cleanable* c = cleanable.get()) {
    // Start from a clean pet, then add dirt if cleaning is due, so that leftover dirt cannot
    // disagree with the need.
    c->RemoveDirt();
    if (IsNeeded(PetNeed::Cleaning)) c->GetDirty();
  }
}

// The notification goes out first, so a listener that runs at once still sees the need set and the
// old care date.
void PetStateManager::Care(PetNeed n) {
  RaiseCared(n);
  needs_[static_cast<size_t>(n)] = false;
  pet_care::WriteCareDate(world().preferences(), Info(n).dateKey, QVRDateTimeHelper::Now(world().wallClock()));
}

void PetStateManager::GetFed() {
  Care(PetNeed::Food);
  UpdateThoughtBubble();
}

// Hides the bubble without choosing another need; EndPlayWithItem makes that choice.
void PetStateManager::StartPlayWithItem() {
  Care(PetNeed::Toy);
  _canShowBubble = true;
  HideBubble();
}

void PetStateManager::StartPlayWithBalloon() {
  Care(PetNeed::Balloon);
  UpdateThoughtBubble();
}

void PetStateManager::StartUsingDrink() {
  Care(PetNeed::Drink);
  // Blocks refreshes from other events, such as a finished tutorial, until EndDrinking lifts the
  // block.
  _canShowBubble = false;
  HideBubble();
}

void PetStateManager::Cleaned() {
  Care(PetNeed::Cleaning);
  UpdateThoughtBubble();
}

void PetStateManager::EndDrinking() {
  _canShowBubble = true;
  UpdateThoughtBubble();
}

void PetStateManager::EndPlayWithItem() { EndDrinking(); }

// Leaves the stored care dates alone, so the next OnStart works the needs out afresh.
void PetStateManager::SetAllNeeds() {
  needs_.fill(true);
  UpdateThoughtBubble();
}

void PetStateManager::StartCleaning() {
  if (Cleanable* c = cleanable.get()) c->SetBeingCleaned(true);
}

void PetStateManager::StopCleaning() {
  if (Cleanable* c = cleanable.get()) c->SetBeingCleaned(false);
}

bool PetStateManager::HasAnyNeed() const {
  for (bool b : needs_)
    if (b) return true;
  return false;
}

bool PetStateManager::HasEarnedAnyResource() const {
  for (const PetNeedInfo& info : kPetNeeds) {
    const RewardItemPtr& r = RewardFor(info.need);
    if (r && r->IsEarnedToday(world().preferences())) return true;
  }
  return false;
}

const RewardItemPtr& PetStateManager::RewardFor(PetNeed n) const {
  switch (n) {
    case PetNeed::Food: return foodReward;
    case PetNeed::Toy: return toyReward;
    case PetNeed::Cleaning: return soapReward;
    case PetNeed::Balloon: return balloonReward;
    case PetNeed::Drink: return drinkReward;
  }
  // Reached only for a value outside the enum; a reference must be returned, so food stands in.
  return foodReward;
}

SpritePtr PetStateManager::SpriteFor(PetNeed n) const {
  switch (n) {
    case PetNeed::Food: return foodSprite;
    case PetNeed::Toy: return playItemSprite;
    case PetNeed::Cleaning: return soapSprite;
    case PetNeed::Balloon: return balloonItemSprite;
    case PetNeed::Drink: return drinkItemSprite;
  }
  return nullptr;
}

void PetStateManager::UpdateThoughtBubble() {
  const Preferences& prefs = world().preferences();
  // Returning here leaves the bubble as it is; it is not hidden.
  if (TutorialPlayerPrefUtils::HasActivePoopTutorial(prefs) || !_canShowBubble) return;
  NeedChoiceInput in;
  in.needed = needs_;
  for (const PetNeedInfo& info : kPetNeeds) {
    const RewardItemPtr& r = RewardFor(info.need);
    // A need without a reward item counts as not earned.
    in.earned[static_cast<size_t>(info.need)] = r && r->IsEarnedToday(prefs);
  }
  in.hasActiveTutorial = TutorialPlayerPrefUtils::HasActiveTutorial(prefs);
  in.allRewardTutorialsCompleted = TutorialPlayerPrefUtils::IsAllRewardInteractionTutorialsCompleted(prefs);
  in.foodDragAndDropCompleted = TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(prefs);
  in.dragAndScrubCompleted = TutorialPlayerPrefUtils::IsDragAndScrubCompleted(prefs);
  in.tapHoldDragCompleted = TutorialPlayerPrefUtils::IsTapHoldDragCompleted(prefs);
  if (auto n = ChooseShownNeed(in)) Show(*n);
  else HideBubble();
}

void PetStateManager::UpdateThoughtBubbleWithDelay() {
  Invoke("UpdateThoughtBubbleWithDelay", 0.1, [this] { UpdateThoughtBubble(); });
}

void PetStateManager::Show(PetNeed n) {
  // The chosen need may not have been due. Setting its flag keeps HasAnyNeed in step with what the
  // bubble shows.
  needs_[static_cast<size_t>(n)] = true;
  RaiseNeedShown(n);
  if (SpriteRenderer* w = wantedItem.get()) w->sprite = SpriteFor(n);
  shown_ = n;
  DisplayBubble();
}

void PetStateManager::DisplayBubble() {
  Object* bubble = thoughtBubbleParent.get();
  if (!bubble) return;
  // Finishes a running show or hide tween first, so that two tweens do not pull the scale in
  // different directions.
  tween::Tweens(world()).CompleteTarget(bubble);
  tween::Scale(bubble->transform(), kBubbleShownScale, MetaSettingsManager::NormalAnimDuration())
      .SetEase(Ease::OutBounce);
}

void PetStateManager::HideBubble() {
  // Cleared before the null check, so the state is right even without a bubble object.
  shown_.reset();
  Object* bubble = thoughtBubbleParent.get();
  if (!bubble) return;
  tween::Tweens(world()).CompleteTarget(bubble);
  tween::Scale(bubble->transform(), kBubbleHiddenScale, MetaSettingsManager::NormalAnimDuration())
      .SetEase(Ease::OutBounce);
}

}  // namespace pp
