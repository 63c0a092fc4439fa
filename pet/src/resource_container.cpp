/*
 * Spawns the care items earned by rewards, puts them back into their containers and starts the
 * tutorials that explain them. The manager collects the containers and, once the intro and any
 * hold allow it, runs one spawn sequence: rewards already dropped today simply grow in place,
 * while new ones fall in one after another. Then it works through a queue of unfinished tutorials,
 * moving on when a drag or scrub tutorial reports its end. Preferences carry earned and dropped
 * marks, switches and tutorial progress between runs. Routines and tweens outlast the call that
 * starts them, so they hold Refs and check them.
 */
#include "pp/pet/resource_container.h"

#include <algorithm>
#include <stdexcept>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/math/easing.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics2d/collider2d.h"
#include "pp/tween/tween.h"

namespace pp {

namespace {
constexpr float kHiddenScale = 0.0001f;
constexpr float kPutBackHalf = 0.25f;      // seconds: shrink, then grow in the slot
constexpr float kSpawnGrow = 0.2f;         // seconds
constexpr double kSpawnDelay = 0.5;        // seconds
constexpr double kDropGrowDelay = 0.5;     // seconds
constexpr float kDropGrow = 0.425f;        // seconds
constexpr float kDropFall = 0.625f;        // seconds

// Marked noreturn so that the switches calling it need neither a default case nor a final return
// value.
[[noreturn]] void UnknownTutorialType() {
  log::Error("Please implement newly added ResourceTutorialType!");
  throw std::out_of_range("ResourceTutorialType");
}
}  // namespace

bool IsResourceTutorialCompleted(const Preferences& p, ResourceTutorialType type) {
  switch (type) {
    case ResourceTutorialType::None: return true;
    case ResourceTutorialType::DragAndDrop: return TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(p);
    case ResourceTutorialType::DragAndScrub: return TutorialPlayerPrefUtils::IsDragAndScrubCompleted(p);
    case ResourceTutorialType::TapHoldAndDrag: return TutorialPlayerPrefUtils::IsTapHoldDragCompleted(p);
  }
  UnknownTutorialType();
}

// Returns null for an unknown tag, so callers have to check the result.
const char* ContainerNameForTag(std::string_view tag) {
  if (tag == item_tags::kFood) return container_names::kFoodBowl;
  if (tag == item_tags::kToy) return container_names::kToyBox;
  if (tag == item_tags::kSoap) return container_names::kBath;
  if (tag == item_tags::kBalloon) return container_names::kBalloonTank;
  if (tag == item_tags::kDrink) return container_names::kDrinkBox;
  return nullptr;
}

// ----- container ------------------------------------------------------------------------

Vec3 ResourceContainer::SpawnPosition() const {
  // The first return slot is used if it is set and still exists; otherwise the container's own
  // position serves.
  if (!_itemReturnTransforms.empty() && _itemReturnTransforms.front()) return _itemReturnTransforms.front()->transform().position();
  return object().transform().position();
}

bool ResourceContainer::IsResourceEarned() const {
  return rewardToSpawn && RewardSaveManager::HasEarnedRewardToday(world().preferences(), rewardToSpawn->saveKey);
}

// Also true for a reward that has not been earned yet, which is why the manager asks
// IsResourceEarned first.
bool ResourceContainer::IsFirstTimeSpawningRewardToday() const {
  return rewardToSpawn && !RewardSaveManager::HasDroppedFirstRewardToday(world().preferences(), rewardToSpawn->saveKey);
}

bool ResourceContainer::IsTutorialCompleted() const { return IsResourceTutorialCompleted(world().preferences(), tutorialType); }

void ResourceContainer::TriggerTutorial() {
  switch (tutorialType) {
    case ResourceTutorialType::None: return;
    case ResourceTutorialType::DragAndDrop: MetaTutorialActions::TriggerStartRewardDragAndDrop(SpawnPosition()); return;
    case ResourceTutorialType::DragAndScrub: MetaTutorialActions::TriggerStartRewardDragAndScrub(SpawnPosition()); return;
    case ResourceTutorialType::TapHoldAndDrag: MetaTutorialActions::TriggerStartTapHoldDrag(SpawnPosition()); return;
  }
  UnknownTutorialType();
}

Object* ResourceContainer::CreateItem(Vec3 position) {
  if (!rewardToSpawn || !rewardToSpawn->itemTemplate) {
    log::Warning("ResourceContainer ", object().name(), ": no item template to create");
    return nullptr;
  }
  Object& item = world().Instantiate(*rewardToSpawn->itemTemplate, position);
  _items.emplace_back(&item);
  // Taken from the first item before a caller shrinks it for its entrance. PutItemInContainer
  // relies on this as the full size.
  if (!haveBaseScale_) {
    baseScale_ = item.transform().localScale();
    haveBaseScale_ = true;
  }
  onItemCreated.Trigger(item);
  return &item;
}

void ResourceContainer::SetCollidersEnabled(Object& item, bool enabled) {
  std::vector<physics2d::Collider2D*> colliders;
  item.GetComponentsInChildren(colliders, true);
  for (physics2d::Collider2D* c : colliders) c->SetEnabled(enabled);
}

void ResourceContainer::SpawnResource() { StartRoutine(SpawnSequence()); }

Routine ResourceContainer::SpawnSequence() {
  co_await Seconds(kSpawnDelay);
  Object* item = CreateItem(SpawnPosition());
  if (!item) co_return;
  // The item can be destroyed between frames, so the loop goes through a Ref and stops when it is
  // gone.
  Ref<Object> ref(item);
  const Vec3 target = item->transform().localScale();
  item->transform().SetLocalScale({0, 0, 0});
  float t = 0.0f;
  while (t < kSpawnGrow) {
    co_await NextFrame();
    if (!ref) co_return;
    // Capped so that a long frame cannot overshoot: 0.1 s in gives half size, and a step from 0.15
    // s past 0.2 s gives exactly full size.
    t = std::min(kSpawnGrow, t + static_cast<float>(world().time().deltaTime()));
    ref->transform().SetLocalScale(target * (t / kSpawnGrow));
  }
  ref->transform().SetLocalScale(target);
}

void ResourceContainer::DropReward() {
  if (!rewardToSpawn) return;
  RewardSaveManager::DroppedFirstRewardToday(world().preferences(), rewardToSpawn->saveKey);
  const Vec3 spawn = SpawnPosition();
  Object* item = CreateItem(spawn + Vec3{0, spawnHeight, 0});
  if (!item) return;
  const Vec3 target = item->transform().localScale();
  item->transform().SetLocalScale({kHiddenScale, kHiddenScale, kHiddenScale});
  // Off until the item has landed, so that nothing can touch or grab it through physics in
  // mid-air.
  SetCollidersEnabled(*item, false);
  Ref<Object> ref(item);
  Ref<ResourceContainer> self(this);
  tween::Scale(item->transform(), target, kDropGrow)
      .SetDelay(kDropGrowDelay)
      .SetTarget(*item)
      .OnComplete([ref, self, spawn] {
        if (!ref) return;
        // The glitter needs the container, but the fall does not: if the container is gone, the
        // item still lands.
        if (self && self->dropGlitter) QVR_FXActions::TriggerFXPackAtPosition(*self->dropGlitter, ref->transform().position());
        tween::MoveY(ref->transform(), spawn.y, kDropFall)
            .SetEase(Ease::OutBounce)
            .SetTarget(*ref)
            .OnComplete([ref] {
              if (ref) SetCollidersEnabled(*ref, true);
            });
      });
}

void ResourceContainer::PutItemInContainer(Object& item) {
  Ref<Object> ref(&item);
  // Adding the item before dead entries are removed leaves at least one entry, so the size minus
  // one below cannot wrap around. An item already listed is not added twice.
  if (std::none_of(_items.begin(), _items.end(), [&](const Ref<Object>& r) { return r.get() == &item; })) _items.push_back(ref);
  std::erase_if(_items, [](const Ref<Object>& r) { return !r; });
  const size_t slots = std::max<size_t>(1, _itemReturnTransforms.size());
  // The slot follows the number of items, not the item's place in the list, and extra items share
  // the last slot: with 2 slots, 1 item gives slot 0 and 3 items give min(1, 2) = 1.
  const size_t slot = std::min(slots - 1, _items.size() - 1);
  // The item may arrive in the middle of a scale tween, so the remembered size is preferred to its
  // current one.
  const Vec3 base = haveBaseScale_ ? baseScale_ : item.transform().localScale();
  Ref<ResourceContainer> self(this);
  // The move happens while the item is tiny, between shrinking and growing, so the jump is not
  // seen.
  tween::Scale(item.transform(), kHiddenScale, kPutBackHalf).SetTarget(item).OnComplete([ref, self, slot, base] {
    if (!ref || !self) return;
    const Vec3 at = slot < self->_itemReturnTransforms.size() && self->_itemReturnTransforms[slot]
                        ? self->_itemReturnTransforms[slot]->transform().position()
                        : self->SpawnPosition();
    ref->transform().SetPosition(at);
    tween::Scale(ref->transform(), base, kPutBackHalf).SetTarget(*ref);
  });
}

void ResourceContainer::UserWantsToRemoveItemFromContainer(Object& item) {
  if (!shouldRespawnAfterPickUp) return;
  const auto it = std::find_if(_items.begin(), _items.end(), [&](const Ref<Object>& r) { return r.get() == &item; });
  if (it == _items.end()) return;
  // Once erased, the same item is not found again, so picking it up repeatedly brings a single
  // replacement.
  _items.erase(it);
  SpawnResource();
}

// ----- switches -------------------------------------------------------------------------

bool UIManagerExerciseTurnOnOff::IsOn(const Preferences& p, const char* key) { return p.GetInt(key, 1) == 1; }

// A missing key reads as 0, so the panel counts as unopened until PanelOpened stores 1.
bool UnsupportedDevicePrefs::IsPanelOpened(const Preferences& p) { return p.GetInt(kKey, 0) == 1; }

void UnsupportedDevicePrefs::PanelOpened(Preferences& p) {
  p.SetInt(kKey, 1);
  p.Save();
}

// ----- manager --------------------------------------------------------------------------

void ResourceContainerManager::OnSetUp() {
  // An empty list may still be filled in after set-up, in which case OnStart collects.
  if (!resourceContainers.empty()) Collect();
  if (UnsupportedDevicePrefs::IsPanelOpened(world().preferences())) ApplyUnsupportedDeviceRule();
}

void ResourceContainerManager::Collect() {
  collected_ = true;
  containers_.clear();
  for (const Ref<Object>& o : resourceContainers) {
    if (!o) continue;
    if (auto* c = o->GetComponent<ResourceContainer>()) containers_.push_back(c);
    else log::Warning("ResourceContainerManager: ", o->name(), " has no container");
  }
  // Runs parallel to containers_: the same index means the same container in both.
  _alreadySpawned.assign(containers_.size(), false);
}

void ResourceContainerManager::OnEnable() {
  // Coming back to the game (the window regains focus) applies the unsupported-device rule
  // again while its panel has been shown.
  if (auto* input = world().GetSystem<InputSystem>())
    WhileEnabled(input->onEvent.Subscribe([this](const PlatformEvent& e) {
      const auto* focus = std::get_if<FocusChanged>(&e);
      if (!focus) return;
      // Only a return that follows a loss of focus counts as a resume; a first focus event at
      // start-up does nothing.
      if (!focus->focused) {
        paused_ = true;
      } else if (paused_) {
        paused_ = false;
        OnApplicationResume();
      }
    }));
  WhileEnabled(MetaTutorialActions::onIntroFinished.Subscribe([this] { RequestSpawn(); }));
  WhileEnabled(MetaTutorialActions::onScrubSoapFinished.Subscribe([this] { StartNextTutorial(); }));
  WhileEnabled(MetaTutorialActions::onRewardDragAndDropFinished.Subscribe([this] { StartNextTutorial(); }));
}

void ResourceContainerManager::OnStart() {
  if (!collected_) Collect();  // wired after set-up
  // Comes before the spawn request, because a reward granted here is one the spawn sequence has to
  // find.
  ApplyExerciseSwitches();
  Preferences& p = world().preferences();
  const bool anyOpen = std::any_of(containers_.begin(), containers_.end(),
                                   [](const IResourceContainer* c) { return !c->IsTutorialCompleted(); });
  // The flag stays set until NextTutorialAfterDelay finds its queue empty.
  if (anyOpen) TutorialPlayerPrefUtils::SetHasActiveTutorial(p);
  RequestSpawn();
}

void ResourceContainerManager::RequestSpawn() {
  // A request made while spawning is held is dropped, not remembered, so whoever lifts the hold
  // has to ask again.
  if (_spawnCalled || holdSpawn) return;
  _spawnCalled = true;
  StartRoutine("Spawn", SpawnSequence());
}

Routine ResourceContainerManager::SpawnSequence() {
  co_await RealSeconds(stepDelay);
  newEarnedItemContainers_.clear();
  for (size_t i = 0; i < containers_.size(); ++i) {
    IResourceContainer* c = containers_[i];
    if (!c->IsResourceEarned()) continue;
    // New rewards are set aside for the second loop, so items dropped earlier today do not wait
    // for the falling ones.
    if (c->IsFirstTimeSpawningRewardToday()) {
      newEarnedItemContainers_.push_back(c);
    } else if (!_alreadySpawned[i]) {
      _alreadySpawned[i] = true;
      c->SpawnResource();
    }
    const ResourceTutorialType type = c->TutorialType();
    // Queues one container per tutorial type: if two containers teach DragAndDrop, the first in
    // the list gets it. Containers without an earned reward were skipped above.
    if (!c->IsTutorialCompleted() &&
        std::find(incompleteTutorialTypes_.begin(), incompleteTutorialTypes_.end(), type) == incompleteTutorialTypes_.end()) {
      containersWithNonFinishedTutorials_.push_back(c);
      incompleteTutorialTypes_.push_back(type);
    }
  }
  for (IResourceContainer* c : newEarnedItemContainers_) {
    const size_t i = static_cast<size_t>(std::find(containers_.begin(), containers_.end(), c) - containers_.begin());
    if (_alreadySpawned[i]) continue;
    _alreadySpawned[i] = true;
    // Spaces the drops out. With three new rewards, the first tutorial comes after five delays:
    // one at the start, three here and one in NextTutorialAfterDelay.
    co_await RealSeconds(stepDelay);
    c->DropReward();
  }
  co_await NextTutorialAfterDelay();
}

void ResourceContainerManager::StartNextTutorial() { StartRoutine("NextTutorial", NextTutorialAfterDelay()); }

Routine ResourceContainerManager::NextTutorialAfterDelay() {
  co_await RealSeconds(stepDelay);
  if (containersWithNonFinishedTutorials_.empty()) {
    TutorialPlayerPrefUtils::ResetHasActiveTutorial(world().preferences());
    co_return;
  }
  IResourceContainer* next = containersWithNonFinishedTutorials_.front();
  // Both lists were filled together and must shrink together, or a type would no longer match its
  // container.
  containersWithNonFinishedTutorials_.erase(containersWithNonFinishedTutorials_.begin());
  incompleteTutorialTypes_.erase(incompleteTutorialTypes_.begin());
  next->TriggerTutorial();
}

// Gives the reward for an exercise that is switched off, so its item stays available without the
// exercise. The switches must be listed in the order of allRewards: food, soap, toy, balloon,
// bottle. A switch that was never stored counts as on.
void ResourceContainerManager::ApplyExerciseSwitches() {
  RewardManager* rewards = world().FindAnyObject<RewardManager>();
  if (!rewards) return;
  Preferences& p = world().preferences();
  const char* switches[5] = {UIManagerExerciseTurnOnOff::kIsFoodOn, UIManagerExerciseTurnOnOff::kIsSoapOn,
                             UIManagerExerciseTurnOnOff::kIsToyOn, UIManagerExerciseTurnOnOff::kIsBalloonOn,
                             UIManagerExerciseTurnOnOff::kIsBottleOn};
  for (size_t i = 0; i < 5; ++i)
    if (!UIManagerExerciseTurnOnOff::IsOn(p, switches[i]) && rewards->allRewards[i])
      RewardSaveManager::EarnedReward(world(), rewards->allRewards[i]->saveKey);
}

// Grants soap and toy, indices 1 and 2 as in ApplyExerciseSwitches, and turns their exercises off.
// It can run again on each resume, which also renews the rewards after a daily reset.
void ResourceContainerManager::ApplyUnsupportedDeviceRule() {
  RewardManager* rewards = world().FindAnyObject<RewardManager>(true);
  if (!rewards) return;
  Preferences& p = world().preferences();
  if (rewards->allRewards[1]) RewardSaveManager::EarnedReward(world(), rewards->allRewards[1]->saveKey);
  if (rewards->allRewards[2]) RewardSaveManager::EarnedReward(world(), rewards->allRewards[2]->saveKey);
  p.SetInt(UIManagerExerciseTurnOnOff::kIsSoapOn, 0);
  p.SetInt(UIManagerExerciseTurnOnOff::kIsToyOn, 0);
  p.Save();
}

void ResourceContainerManager::OnApplicationResume() {
  if (UnsupportedDevicePrefs::IsPanelOpened(world().preferences())) ApplyUnsupportedDeviceRule();
}

// The order matters: RequestSpawn does nothing while the hold is set, and the rewards must be
// granted before the sequence looks for them.
void ResourceContainerManager::EnableUnavailableResourcesAndSpawn() {
  holdSpawn = false;
  ApplyUnsupportedDeviceRule();
  RequestSpawn();
}

}  // namespace pp
