/*
 * Runs the pet's behaviour: roaming, patting sounds, reactions to dropped items, and detection of
 * items within reach. PetManager listens to global events and answers each by marking the roamer
 * busy, updating the state manager and triggering an animation. The roamer stays busy until the
 * idle animation reports that it has begun, which is what lets the pet walk again. Playing and
 * drinking also set an uninterruptible flag, cleared by their completion events. PetItemTrigger
 * feeds the manager from physics contacts or by polling distances.
 */
#include "pp/pet/pet_manager.h"

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/pet/character_actions.h"
#include "pp/pet/cleanable.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/pet_state_manager.h"
#include "pp/pet/room_props.h"
#include "pp/pet/user_interaction.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/contact2d.h"
#include "pp/tween/tween.h"
#include "pp/workouts/notification_actions.h"

namespace pp {

// ----- PetFXManager -----------------------------------------------------------------------

void PetFXManager::Play(const FXPackPtr& pack, const Ref<Object>& point) {
  // A missing pack means no effect. Without a point the effect appears at this object's own
  // position.
  if (!pack) return;
  const Object* p = point.get();
  const Vec3 at = (p ? p->transform().position() : transform().position()) + Vec3{0, 0, -1};
  QVR_FXActions::TriggerFXPackAtPosition(pack, at);
}

// ----- PetRoamManager ---------------------------------------------------------------------

void PetRoamManager::OnSetUp() {
  // The idle wait begins right away, so the pet roams even before any animation event arrives.
  if (!animationManager) animationManager.Reset(GetComponent<PetAnimationManager>());
  _target = transform().position();
  StartIdling();
}

// Stops both walking and idling, so a walk ends where the pet stands. StartIdling and StartWalking
// do nothing while this holds; ResetBusy ends it.
void PetRoamManager::SetBusy() {
  _idleTimer = 0.0f;
  _isBusy = true;
  _shouldWalk = false;
  _idling = false;
}

void PetRoamManager::StartIdling() {
  if (_isBusy) return;
  _idleTimer = 0.0f;
  _idleWaitDuration = world().random().Range(idleWaitRange.x, idleWaitRange.y);
  _shouldWalk = false;
  _idling = true;
}

// Picks a side with enough room and then a random point on it. With limits -3 and 3 and a smallest
// distance of 1, a pet at -2.5 is near the left end, so it goes right to a point between -1.5 and
// 3. Away from both ends the side is a coin toss. The limits need to be at least twice the
// smallest distance apart, or the lower bound of a range could pass its upper one.
void PetRoamManager::ChooseDestination() {
  // Clamping affects the starting point of the calculation, not the pet itself; a pet outside the
  // limits counts as near that end and is sent back inwards.
  _target.x = std::clamp(transform().position().x, roamLimitLeft, roamLimitRight);
  const bool nearLeft = _target.x - roamLimitLeft < smallestDistanceToWalk;
  const bool nearRight = roamLimitRight - _target.x < smallestDistanceToWalk;
  const bool right = nearLeft || (!nearRight && world().random().Range(0, 100) >= 50);
  if (right) {
    _direction = 1;
    _target.x = world().random().Range(_target.x + smallestDistanceToWalk, roamLimitRight);
  } else {
    _direction = -1;
    _target.x = world().random().Range(roamLimitLeft, _target.x - smallestDistanceToWalk);
  }
}

void PetRoamManager::StartWalking() {
  if (_isBusy) return;
  ChooseDestination();
  if (PetAnimationManager* a = animationManager.get()) {
    if (_direction < 0) a->TriggerWalkLeftAnimation();
    else a->TriggerWalkRightAnimation();
  }
  _shouldWalk = true;
}

// Walking and idling alternate here: arrival starts the idle timer, and the timer running out
// starts the next walk.
void PetRoamManager::OnUpdate() {
  if (_isBusy) return;
  const float dt = time().deltaTime();
  if (_shouldWalk) {
    Vec3 p = transform().position();
    p.x += movementSpeed * dt * static_cast<float>(_direction);
    transform().SetPosition(p);
    const float dx = p.x - _target.x;
    // The limit is on the squared distance, so the pet arrives within about 0.32 units. Frame
    // steps seldom land exactly on the target, so equality would not do.
    if (dx * dx < 0.1f) {
      _shouldWalk = false;
      StartIdling();
      if (PetAnimationManager* a = animationManager.get()) a->TriggerIdleAnimation();
    }
  }
  if (_idling) {
    _idleTimer += dt;
    if (_idleTimer >= _idleWaitDuration) {
      _idling = false;
      StartWalking();
    }
  }
}

// Called when the idle animation begins. The pet stays busy during the start-up second and while
// it is being cleaned.
void PetRoamManager::AllowRoaming(bool reactToIdleEvents, bool currentlyCleaned) {
  if (!reactToIdleEvents || currentlyCleaned) return;
  ResetBusy();
}

void PetRoamManager::ResetBusy() {
  _isBusy = false;
  StartIdling();
}

// ----- PetPattingSFXManager ----------------------------------------------------------------

namespace {
// The upper bound is exclusive, so the index runs from 0 to size - 1; an empty pack is caught
// first because it has no valid index.
audio::ClipPtr PickClip(World& w, const FXPackPtr& pack) {
  if (!pack || pack->clips.empty()) return nullptr;
  return pack->clips[static_cast<size_t>(w.random().Range(0, static_cast<int>(pack->clips.size())))];
}
}  // namespace

void PetPattingSFXManager::OnSetUp() {
  if (audio::AudioSource* s = strokeSource.get()) s->clip = PickClip(world(), strokeSfx);
  // The loop's clip is chosen once here, whereas stroke sounds pick a new clip each time they
  // play.
  if (audio::AudioSource* s = continuousSource.get()) {
    s->clip = PickClip(world(), petContinuousPattingSfx);
    s->SetLoop(true);
  }
}

// A touch takes precedence over the mouse. Without an input system the last position is returned,
// which OnUpdate sees as no movement.
Vec2 PetPattingSFXManager::PointerPosition() const {
  auto* input = world().GetSystem<InputSystem>();
  if (!input) return previous_;
  if (input->touchCount() > 0) return input->GetTouch(0).position;
  return input->mousePosition();
}

// Taking the current position first keeps the distance from the previous pat from counting as a
// stroke.
void PetPattingSFXManager::StartPatting() {
  patting_ = true;
  previous_ = PointerPosition();
}

// Resetting the timer makes the next pat wait the full start delay again before the continuous
// sound begins.
void PetPattingSFXManager::StopPatting() {
  patting_ = false;
  if (audio::AudioSource* s = continuousSource.get()) s->Stop();
  continuousTimer_ = 0.0f;
  continuousStarted_ = false;
}

// Two sounds run side by side: one-shot strokes driven by pointer movement, and a loop that starts
// once the pat has lasted _sfxStartDelay.
void PetPattingSFXManager::OnUpdate() {
  if (!patting_) return;
  const float dt = time().deltaTime();
  const Vec2 now = PointerPosition();
  const Vec2 d = now - previous_;
  // This is a squared distance, so the threshold, _min and _max are in squared units as well: a
  // move of 3 by 4 gives 25.
  float s = d.x * d.x + d.y * d.y;
  if (s >= strokeSoundThreshold) {
    if (strokeTimer_ >= strokeSfxCooldown) {
      strokeTimer_ = 0.0f;
      s = std::clamp(s, _min, _max);
      // Maps the movement to 0..1: with _min 100 and _max 500, a value of 300 gives 0.5, the
      // middle of the pitch range. _min and _max must differ.
      const float u = (s - _min) / (_max - _min);
      // The pitch range may run from high to low, for example 1.2 to 0.8, but std::clamp needs its
      // bounds in order, hence the min and max.
      const float pitch = std::clamp(strokePitchRange.x + u * (strokePitchRange.y - strokePitchRange.x),
                                     std::min(strokePitchRange.x, strokePitchRange.y),
                                     std::max(strokePitchRange.x, strokePitchRange.y));
      if (audio::AudioSource* src = strokeSource.get()) {
        src->SetPitch(pitch);
        if (auto clip = PickClip(world(), strokeSfx)) src->PlayOneShot(clip);
      }
    }
    // Moves on only once the threshold is reached, so slow movement adds up over several frames
    // until it counts as a stroke.
    previous_ = now;
  }
  strokeTimer_ += dt;
  if (!continuousStarted_) {
    continuousTimer_ += dt;
    if (continuousTimer_ >= _sfxStartDelay) {
      continuousStarted_ = true;
      if (audio::AudioSource* src = continuousSource.get()) src->Play();
    }
  }
}

// ----- PetManager -----------------------------------------------------------------------

Cleanable* PetManager::cleanable() const {
  // Null without a state manager, so callers have to check the result.
  PetStateManager* s = state_.get();
  return s ? s->cleanable.get() : nullptr;
}

void PetManager::OnSetUp() {
  animation_.Reset(GetComponent<PetAnimationManager>());
  state_.Reset(GetComponent<PetStateManager>());
  fx_.Reset(GetComponent<PetFXManager>());
  if (!roamManager) roamManager.Reset(GetComponent<PetRoamManager>());
}

void PetManager::OnStart() {
  // Timed sequences start with the first frame (a behaviour's routines run while it is enabled).
  const Preferences& prefs = world().preferences();
  // A player past the introduction who has not yet fed the pet gets a pet with all needs, one
  // second after the start.
  if (TutorialPlayerPrefUtils::IsIntroductionCompleted(prefs) && !TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(prefs)) {
    Invoke("FirstVisitNeeds", 1.0, [this] {
      if (PetStateManager* s = state_.get()) s->SetAllNeeds();
    });
  }
  // For the first second the flag holds back need animations and the end of the busy state. The
  // welcome at 0.625 falls inside that time, but its clip lasts 1.6 seconds, so the return to idle
  // comes at about 2.2, when the flag is already set.
  _reactToIdleEvents = false;
  Invoke("ReactToIdleEvents", 1.0, [this] { _reactToIdleEvents = true; });
  Invoke("Welcome", 0.625, [this] {
    // A toy or drink may have been accepted before the timer fires, and the welcome must not break
    // into it.
    if (_isInUninterruptableState) return;
    SetBusy();
    if (PetAnimationManager* a = animation_.get()) a->TriggerWelcomeAnimation();
    if (welcomeFX) QVR_FXActions::TriggerFXPackAtPosition(welcomeFX, transform().position() + Vec3{0, 0, -1});
  });
}

// The handlers capture `this`, so they are registered through WhileEnabled, tied to the time the
// component is enabled.
void PetManager::OnEnable() {
  WhileEnabled(UserInteractionActions::onDropItem.Subscribe([this](Vec2 p, Object& item) { CheckIfDroppedOnMe(p, item); }));
  WhileEnabled(UserInteractionActions::onFoodPickedUp.Subscribe([this](Vec2, Object&) { WaitForFood(); }));
  WhileEnabled(UserInteractionActions::onSoapPickedUp.Subscribe([this](Vec2, Object&) { SoapPickedUp(); }));
  // Picking up a balloon or a drink gets no reaction, unlike food and soap.
  WhileEnabled(UserInteractionActions::onBalloonPickedUp.Subscribe([](Vec2, Object&) {}));
  WhileEnabled(UserInteractionActions::onDrinkPickedUp.Subscribe([](Vec2, Object&) {}));
  WhileEnabled(CharacterActions::OnFoodBite.Subscribe([this] {
    if (PetFXManager* f = fx_.get()) f->PlayEatFX();
  }));
  WhileEnabled(CharacterActions::OnFoodSwallow.Subscribe([this] {
    if (PetFXManager* f = fx_.get()) f->PlayAffectionFX();
  }));
  WhileEnabled(CharacterActions::OnCleaningComplete.Subscribe([this](Cleanable& c) { CheckIfCleaned(c); }));
  WhileEnabled(CharacterActions::OnToyPlayStart.Subscribe([this] {
    if (PetFXManager* f = fx_.get()) {
      f->StartPlayWithToySFX();
      f->PlayEatingPlayItemFX();
    }
  }));
  WhileEnabled(CharacterActions::OnToyPlayComplete.Subscribe([this] { ResetToyPlay(); }));
  WhileEnabled(CharacterActions::OnDrinkComplete.Subscribe([this] { ResetDrink(); }));
  WhileEnabled(CharacterActions::OnDrinkStart.Subscribe([this] { StartRoutine("DrinkEffects", DrinkEffects()); }));
  WhileEnabled(CharacterActions::OnEnterIdleAnim.Subscribe([this] { AllowRoaming(); }));
  // The need the bubble shows also shows on the pet: a sad look once, when it appears.
  WhileEnabled(NotificationActions::onPetHungry.Subscribe([this] { ShowNeedAnimation(PetNeed::Food); }));
  WhileEnabled(NotificationActions::onPetBored.Subscribe([this] { ShowNeedAnimation(PetNeed::Toy); }));
  WhileEnabled(NotificationActions::onPetDirty.Subscribe([this] { ShowNeedAnimation(PetNeed::Cleaning); }));
}

// A missing roam manager counts as not busy. Skipped requests are not kept, so the look is lost if
// the pet was occupied when the need appeared.
void PetManager::ShowNeedAnimation(PetNeed need) {
  PetAnimationManager* a = animation_.get();
  PetRoamManager* r = roamManager.get();
  // Only from a calm pet: never over a reaction, a welcome or a walk.
  if (!a || _isInUninterruptableState || (r && r->isBusy()) || !_reactToIdleEvents) return;
  SetBusy();
  switch (need) {
    case PetNeed::Food: a->TriggerHungryAnimation(); break;
    case PetNeed::Toy: a->TriggerBoredAnimation(); break;
    case PetNeed::Cleaning: a->TriggerDirtyAnimation(); break;
    default: break;
  }
}

// Halts roaming and nothing else; it does not block further reactions. That is the job of
// _isInUninterruptableState.
void PetManager::SetBusy() {
  if (PetRoamManager* r = roamManager.get()) r->SetBusy();
}

// Shared by food, toys and drinks, so whichever is accepted first completes the step. The flag is
// stored before the event goes out, so a second drop, even from a listener, does not trigger the
// reward again.
void PetManager::DragAndDropTutorialStep() {
  Preferences& prefs = world().preferences();
  if (TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(prefs)) return;
  TutorialPlayerPrefUtils::PlayerCompletedDragAndDrop(prefs);
  MetaTutorialActions::TriggerRewardDragAndDropFinished();
}

// Chooses the reaction by the item's tag. An item the pet cannot take now is passed on through the
// drop-on-ground event; soap goes back to its container instead.
void PetManager::CheckIfDroppedOnMe(Vec2 pos, Object& item) {
  PetAnimationManager* a = animation_.get();
  PetStateManager* s = state_.get();
  if (item.CompareTag(item_tags::kFood)) {
    if (Free()) {
      DragAndDropTutorialStep();
      Eat(item);
      return;
    }
    // A refused meal still gets a look at the tray, unless the pet is playing or drinking.
    if (!_isInUninterruptableState) {
      SetBusy();
      if (a) a->TriggerFoodDroppedToTrayAnimation();
    }
    UserInteractionActions::TriggerDropItemOnGround(pos, item);
  } else if (item.CompareTag(item_tags::kSoap)) {
    // AllowRoaming refuses while this flag is set. Leaving the pet's range does not clear it, so
    // the pet stays put until the soap is released.
    _currentlyCleaned = false;
    _playerHoldingSoap = false;
    if (returnSoapToContainer) returnSoapToContainer(item);
    if (s) s->StopCleaning();
    if (!_isInUninterruptableState) {
      SetBusy();
      if (a) a->TriggerCleaningStopAnimation();
    }
  } else if (item.CompareTag(item_tags::kToy)) {
    if (!Free()) {
      UserInteractionActions::TriggerDropItemOnGround(pos, item);
      return;
    }
    DragAndDropTutorialStep();
    if (s) s->StartPlayWithItem();
    Play(item);
  } else if (item.CompareTag(item_tags::kBalloon)) {
    Preferences& prefs = world().preferences();
    // Checked before Free(), so a balloon at 0.8 of full scale or more completes this step even
    // when the pet is occupied.
    if (!TutorialPlayerPrefUtils::IsTapHoldDragCompleted(prefs) && item.transform().localScale().x >= 0.8f) {
      TutorialPlayerPrefUtils::PlayerCompletedTapAndHold(prefs);
      MetaTutorialActions::TriggerRewardTapHoldDragFinished();
    }
    if (!Free()) {
      UserInteractionActions::TriggerDropItemOnGround(pos, item);
      return;
    }
    if (s) s->StartPlayWithBalloon();
    // Draws 0 to 99: 20 and above, 80 draws in 100, push the balloon away, and the rest pop it.
    // The routines get a Ref because they run on after this call, when the item may be gone.
    const int r = world().random().Range(0, 100);
    if (a) a->TriggerBalloonInteraction();
    if (PetFXManager* f = fx_.get()) f->PlayBalloonPlayFx();
    if (r >= 20) StartRoutine(PushBalloonAway(Ref<Object>(&item), pos));
    else StartRoutine(PopBalloon(Ref<Object>(&item), pos));
  } else if (item.CompareTag(item_tags::kDrink)) {
    if (!Free()) {
      UserInteractionActions::TriggerDropItemOnGround(pos, item);
      return;
    }
    DragAndDropTutorialStep();
    if (s) s->StartUsingDrink();
    Drink(item);
  }
}

// Does not set the uninterruptible flag, so unlike playing and drinking, eating can give way to
// another reaction.
void PetManager::Eat(Object& food) {
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerEatingAnimation();
  _itemInRange = false;
  _itemDroppedWithinRange = true;
  if (PetStateManager* s = state_.get()) s->GetFed();
  const float fast = MetaSettingsManager::FastAnimDuration();
  const Vec3 unit{1, 1, 1};
  // The shrinking ends 0.002 seconds before the move does, so it is over when the move's
  // completion hides the food.
  tween::Scale(food.transform(), unit * 0.5f, fast - 0.002f);
  const Vec3 mouth = mouthTransform ? mouthTransform->transform().position() : transform().position();
  Ref<Object> ref(&food);
  // Captures a Ref and not a pointer, since the food may be destroyed while it is moving.
  tween::Move(food.transform(), mouth, fast).OnComplete([ref] {
    if (Object* f = ref.get()) {
      f->SetActive(false);
      f->world().Destroy(*f, 1.0);
    }
  });
}

// The flag set here is cleared by ResetToyPlay, so the play animation has to lead to
// OnToyPlayComplete. The toy vanishes at once and is destroyed a second later.
void PetManager::Play(Object& toy) {
  _isInUninterruptableState = true;
  toy.SetActive(false);
  world().Destroy(toy, 1.0);
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerPlayingAnimation();
}

// Works like Play; here ResetDrink clears the flag when OnDrinkComplete arrives.
void PetManager::Drink(Object& drink) {
  _isInUninterruptableState = true;
  drink.SetActive(false);
  world().Destroy(drink, 1.0);
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerDrinkAnimation();
}

Routine PetManager::PushBalloonAway(Ref<Object> balloon, Vec2 releasePos) {
  // Waits for the pet's paw to come up, see the balloon clip. The balloon may have been destroyed
  // meanwhile, hence the check that follows.
  co_await Seconds(0.375);
  Object* b = balloon.get();
  if (!b || b->pendingDestroy()) co_return;
  UserInteractionActions::TriggerBalloonPush(releasePos, *b);
  IBalloonItem* item = nullptr;
  for (auto& c : b->components())
    if (auto* i = dynamic_cast<IBalloonItem*>(c.get())) item = i;
  const Vec3 floor = item ? item->FloorPoint() : b->transform().position();
  Vec3 d = floor - transform().position();
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Turns the offset into a direction of length 1, so the push does not grow with distance: an
  // offset of (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The guard avoids dividing by zero
  // when both points coincide.
  if (len > 1e-6f) d = d * (1.0f / len);
  if (item) item->Push(Vec2{d.x, d.y} * balloonPushForce);
  if (PetFXManager* f = fx_.get()) f->PlayBalloonHitFx();
}

Routine PetManager::PopBalloon(Ref<Object> balloon, Vec2 releasePos) {
  co_await NextFrame();
  Object* b = balloon.get();
  if (!b || b->pendingDestroy()) co_return;
  IBalloonItem* item = nullptr;
  for (auto& c : b->components())
    if (auto* i = dynamic_cast<IBalloonItem*>(c.get())) item = i;
  // An object tagged as a balloon but without the interface cannot pop, so it is dropped like a
  // refused item.
  if (!item) {
    UserInteractionActions::TriggerDropItemOnGround(releasePos, *b);
    co_return;
  }
  co_await Seconds(0.375);
  // Everything is looked up again after the wait, because the pointers found before it may no
  // longer be valid.
  b = balloon.get();
  if (!b || b->pendingDestroy()) co_return;
  for (auto& c : b->components())
    if (auto* i = dynamic_cast<IBalloonItem*>(c.get())) {
      i->Pop();
      break;
    }
}

Routine PetManager::DrinkEffects() {
  if (PetFXManager* f = fx_.get()) f->PlayDrinkPfx();
  co_await Seconds(0.32);
  // The component is fetched afresh after the pause, as it may have gone in the meantime.
  if (PetFXManager* f = fx_.get()) f->PlayDrinkFx();
}

void PetManager::WaitForFood() {
  if (_isInUninterruptableState) return;
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerLookAtFoodAnimation();
}

// Cleaning starts in the state manager even if the pet is playing or drinking; in that case just
// the animation is left out.
void PetManager::SoapEnteredInRange() {
  _cleaned = false;
  _currentlyCleaned = true;
  SetBusy();
  if (PetStateManager* s = state_.get()) s->StartCleaning();
  if (_isInUninterruptableState) return;
  if (PetAnimationManager* a = animation_.get()) a->TriggerCleaningAnimation();
}

// Shows the happy reaction once the pet has become clean during this visit of the soap. Otherwise
// the animation is left as it is, because the soap may come back.
void PetManager::SoapExitRange() {
  if (PetStateManager* s = state_.get()) s->StopCleaning();
  if (_cleaned && !_isInUninterruptableState) {
    SetBusy();
    if (PetAnimationManager* a = animation_.get()) a->TriggerHappyAnimation();
  }
}

void PetManager::TryToStartPetting() {
  if (_isInUninterruptableState) return;
  _currentlyPatting = true;
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerPatAnimation();
  if (PetFXManager* f = fx_.get()) f->PlayPattingStartFX();
  if (PetPattingSFXManager* p = pattingSfxManager.get()) p->StartPatting();
}

// Ignores a release that has no pat before it, so lifting a finger elsewhere does not disturb the
// pet.
void PetManager::StopPetting() {
  if (_isInUninterruptableState || !_currentlyPatting) return;
  _currentlyPatting = false;
  SetBusy();
  if (PetAnimationManager* a = animation_.get()) a->TriggerStopPatAnimation();
  if (PetPattingSFXManager* p = pattingSfxManager.get()) p->StopPatting();
}

void PetManager::CheckIfCleaned(Cleanable& c) {
  // The event is global and can concern another object, so the address is compared with this pet's
  // own cleanable.
  if (&c != cleanable()) return;
  _cleaned = true;
  if (PetStateManager* s = state_.get()) s->Cleaned();
}

void PetManager::ResetToyPlay() {
  _isInUninterruptableState = false;
  if (PetStateManager* s = state_.get()) s->EndPlayWithItem();
}

void PetManager::ResetDrink() {
  _isInUninterruptableState = false;
  if (PetStateManager* s = state_.get()) s->EndDrinking();
}

// Runs on each idle-enter event and is the way out of the busy state for all reactions above.
void PetManager::AllowRoaming() {
  if (PetRoamManager* r = roamManager.get()) r->AllowRoaming(_reactToIdleEvents, _currentlyCleaned);
}

// ----- PetItemTrigger ---------------------------------------------------------------------

void PetItemTrigger::ItemEntered(Object& item) {
  PetManager* m = petManager.get();
  if (!m) return;
  if (item.CompareTag(item_tags::kFood) || item.CompareTag(item_tags::kToy) || item.CompareTag(item_tags::kBalloon) ||
      item.CompareTag(item_tags::kDrink)) {
    m->_itemInRange = true;
  } else if (item.CompareTag(item_tags::kSoap)) {
    // The soap needs a target to scrub, so this step is skipped without a cleanable; the pet
    // reacts either way.
    if (Soap* soap = item.GetComponent<Soap>(); soap && m->cleanable()) soap->Scrubbing(*m->cleanable());
    m->SoapEnteredInRange();
  } else {
    log::Warning("Undefined item entered in pet's reach!");
  }
}

// Mirrors ItemEntered: items clear the range flag, and soap ends both the pet's cleaning and its
// own scrubbing.
void PetItemTrigger::ItemExited(Object& item) {
  PetManager* m = petManager.get();
  if (!m) return;
  if (item.CompareTag(item_tags::kFood)) {
    m->_itemInRange = false;
  } else if (item.CompareTag(item_tags::kSoap)) {
    m->SoapExitRange();
    if (Soap* soap = item.GetComponent<Soap>()) soap->StopScrubbing();
  } else if (item.CompareTag(item_tags::kToy) || item.CompareTag(item_tags::kBalloon) || item.CompareTag(item_tags::kDrink)) {
    m->_itemInRange = false;
  } else {
    log::Warning("Undefined item exit in pet's reach!");
  }
}

// Each object is reported once, even if it touches with several contacts: inside_ remembers who is
// already in reach.
void PetItemTrigger::OnTriggerEnter2D(const Contact2D& c) {
  Object* o = c.otherObject;
  if (!o || std::any_of(inside_.begin(), inside_.end(), [o](const Ref<Object>& r) { return r.get() == o; })) return;
  inside_.emplace_back(o);
  ItemEntered(*o);
}

void PetItemTrigger::OnTriggerExit2D(const Contact2D& c) {
  Object* o = c.otherObject;
  if (!o) return;
  const auto it = std::find_if(inside_.begin(), inside_.end(), [o](const Ref<Object>& r) { return r.get() == o; });
  // An exit without a recorded entry is ignored, which keeps ItemEntered and ItemExited in pairs.
  if (it == inside_.end()) return;
  inside_.erase(it);
  ItemExited(*o);
}

// Covers items without a collider, which cause no contacts, by measuring their distance. Items
// with a collider are left to the two callbacks above, so the two ways do not report the same item
// twice.
void PetItemTrigger::OnUpdate() {
  if (!pollItems) return;
  const Vec3 c = transform().position();
  auto inside = [&](const Object& o) {
    const Vec3 p = o.transform().position();
    const float dx = p.x - c.x, dy = p.y - c.y;
    // Compares squares to avoid a root: with radius 2, an offset of (1, 1) gives 2 <= 4 and is
    // inside.
    return o.activeInHierarchy() && !o.pendingDestroy() && dx * dx + dy * dy <= radius * radius;
  };
  // Leavers first (also items that were deactivated or destroyed), then newcomers.
  auto hasCollider = [](const Object& o) { return o.GetComponent<physics2d::Collider2D>() != nullptr; };
  // The index advances only when an entry stays, since erasing moves the next one into the same
  // slot.
  for (size_t i = 0; i < inside_.size();) {
    Object* o = inside_[i].get();
    if (o && (hasCollider(*o) || inside(*o))) {
      ++i;
      continue;
    }
    inside_.erase(inside_.begin() + static_cast<std::ptrdiff_t>(i));
    // An item that no longer exists is removed from the list without a call, as there is no object
    // left to pass on.
    if (o) ItemExited(*o);
  }
  for (Object* o : world().Objects()) {
    const std::string& tag = o->tag();
    // Filters by tag first, so ordinary objects near the pet do not reach ItemEntered and its
    // warning.
    if (tag != item_tags::kFood && tag != item_tags::kSoap && tag != item_tags::kToy && tag != item_tags::kBalloon &&
        tag != item_tags::kDrink)
      continue;
    if (hasCollider(*o) || !inside(*o)) continue;
    if (std::any_of(inside_.begin(), inside_.end(), [o](const Ref<Object>& r) { return r.get() == o; })) continue;
    inside_.emplace_back(o);
    ItemEntered(*o);
  }
}

}  // namespace pp
