// The pet's side of the room: reactions to dropped items, soap, pats and idle time.
#pragma once

#include <string>
#include <vector>

#include "pp/audio/audio_source.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/math/vec.h"
#include "pp/pet/pet_animation.h"
#include "pp/pet/pet_needs.h"

namespace pp {

class Cleanable;
class PetStateManager;
class PetRoamManager;
class PetPattingSFXManager;
class Soap;

/// The pet's effect points and packs. Every effect plays one unit towards the camera.
class PetFXManager final : public Behaviour {
 public:
  Ref<Object> fxTransform;         // head
  Ref<Object> playEatFXTransform;  // toy
  FXPackPtr eatFX, affectionFX, playItemEatingPFX, playItemSFX, pattingStartFX, balloonHitFx, balloonPlayFx, drinkFx, drinkPfx;

  void PlayEatFX() { Play(eatFX, fxTransform); }
  void PlayAffectionFX() { Play(affectionFX, fxTransform); }
  void PlayEatingPlayItemFX() { Play(playItemEatingPFX, playEatFXTransform); }
  void StartPlayWithToySFX() { Play(playItemSFX, playEatFXTransform); }
  void PlayPattingStartFX() { Play(pattingStartFX, fxTransform); }
  void PlayBalloonHitFx() { Play(balloonHitFx, fxTransform); }
  void PlayBalloonPlayFx() { Play(balloonPlayFx, fxTransform); }
  void PlayDrinkFx() { Play(drinkFx, fxTransform); }
  void PlayDrinkPfx() { Play(drinkPfx, fxTransform); }

 private:
  void Play(const FXPackPtr& pack, const Ref<Object>& point);
};

/// Idle walking between the room's roam limits.
class PetRoamManager final : public Behaviour {
 public:
  float movementSpeed = 3.0f;          // world units per second
  float smallestDistanceToWalk = 0.75f;  // world units
  Vec2 idleWaitRange{2.0f, 5.0f};      // seconds (min, max)
  float roamLimitLeft = -5.0f;         // world x
  float roamLimitRight = 3.0f;
  Ref<PetAnimationManager> animationManager;

  void StartIdling();
  void StartWalking();
  /// Roaming paused until AllowRoaming.
  void SetBusy();
  /// Only when idle events are welcome and the soap is not on the pet.
  void AllowRoaming(bool reactToIdleEvents, bool currentlyCleaned);
  void ResetBusy();

  bool isBusy() const { return _isBusy; }
  bool isWalking() const { return _shouldWalk; }
  bool isIdling() const { return _idling; }
  int direction() const { return _direction; }
  float targetX() const { return _target.x; }

  void OnSetUp() override;
  void OnUpdate() override;

 private:
  void ChooseDestination();
  bool _shouldWalk = false;
  bool _idling = false;
  bool _isBusy = false;
  float _idleTimer = 0.0f;
  float _idleWaitDuration = 0.0f;
  int _direction = 1;
  Vec3 _target{};
};

/// Patting sounds: a stroke sound when the pointer moves fast enough, and a continuous
/// purr (or happy rumble) after a short delay.
class PetPattingSFXManager final : public Behaviour {
 public:
  Ref<audio::AudioSource> strokeSource;
  Ref<audio::AudioSource> continuousSource;
  FXPackPtr petContinuousPattingSfx, strokeSfx;
  float _sfxStartDelay = 0.4f;      // seconds
  float strokeSfxCooldown = 0.3f;   // seconds
  float strokeSoundThreshold = 0.2f;  // squared screen pixels per frame
  float _min = 20.0f, _max = 15000.0f;  // squared pixels mapped onto the pitch range
  Vec2 strokePitchRange{0.9f, 1.2f};

  void StartPatting();
  void StopPatting();
  bool patting() const { return patting_; }

  void OnSetUp() override;
  void OnUpdate() override;

 private:
  Vec2 PointerPosition() const;
  bool patting_ = false;
  bool continuousStarted_ = false;
  float continuousTimer_ = 0.0f;
  float strokeTimer_ = 0.0f;
  Vec2 previous_{};
};

class PetManager final : public Behaviour {
 public:
  // --- state --------------------------------------------------------------------------
  bool _itemInRange = false;
  bool _itemDroppedWithinRange = false;
  bool _cleaned = false;
  bool _playerHoldingSoap = false;
  bool _isInUninterruptableState = false;
  bool _currentlyPatting = false;
  bool _reactToIdleEvents = false;
  bool _currentlyCleaned = false;

  // --- wiring -------------------------------------------------------------------------
  float balloonPushForce = 6.0f;
  FXPackPtr welcomeFX;
  Ref<Object> mouthTransform;
  Ref<PetRoamManager> roamManager;
  Ref<PetPattingSFXManager> pattingSfxManager;
  /// Returns a released soap to its container (the room's soap container; optional).
  std::function<void(Object& soap)> returnSoapToContainer;

  PetAnimationManager* animationManager() const { return animation_.get(); }
  PetStateManager* stateManager() const { return state_.get(); }
  PetFXManager* fxManager() const { return fx_.get(); }
  Cleanable* cleanable() const;

  // --- reactions ----------------------------------------------------------------------
  void CheckIfDroppedOnMe(Vec2 pos, Object& item);
  void WaitForFood();
  void SoapPickedUp() { _playerHoldingSoap = true; }
  void SoapEnteredInRange();
  void SoapExitRange();
  void TryToStartPetting();
  void StopPetting();
  void CheckIfCleaned(Cleanable& c);
  void ResetToyPlay();
  void ResetDrink();
  void AllowRoaming();

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override;

 private:
  bool Free() const { return _itemInRange && !_isInUninterruptableState; }
  void SetBusy();
  void DragAndDropTutorialStep();
  void Eat(Object& food);
  void Play(Object& toy);
  void Drink(Object& drink);
  Routine PushBalloonAway(Ref<Object> balloon, Vec2 releasePos);
  Routine PopBalloon(Ref<Object> balloon, Vec2 releasePos);
  Routine DrinkEffects();
  void ShowNeedAnimation(PetNeed need);

  Ref<PetAnimationManager> animation_;
  Ref<PetStateManager> state_;
  Ref<PetFXManager> fx_;
};

/// The reach area at the pet's mouth (a trigger circle of `radius`). Items are told apart by
/// tag. Items with a 2D collider enter and leave through the trigger's contact events; tagged
/// items without one (drawn-only props) are found by position: inside when within `radius`.
class PetItemTrigger final : public Behaviour {
 public:
  Ref<PetManager> petManager;
  float radius = 1.1f;  // world units
  bool pollItems = true;

  void ItemEntered(Object& item);
  void ItemExited(Object& item);
  void OnUpdate() override;
  void OnTriggerEnter2D(const Contact2D& c) override;
  void OnTriggerExit2D(const Contact2D& c) override;

 private:
  std::vector<Ref<Object>> inside_;
};

}  // namespace pp
