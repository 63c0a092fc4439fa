// Events raised by the pet's animation states (eat, happy, idle, play, drink) and by its dirt
// overlay, for the pet controller and the room. Frame-loop thread only.
#pragma once

#include "pp/anim/animator.h"
#include "pp/core/event.h"

namespace pp {

class Cleanable;

struct CharacterActions {
  static inline Event<> OnFoodBite;
  static inline Event<> OnFoodSwallow;
  static inline Event<Cleanable&> OnCleaningComplete;
  static inline Event<> OnToyPlayStart;
  static inline Event<> OnToyPlayComplete;
  static inline Event<> OnEnterIdleAnim;
  static inline Event<> OnExitIdleAnim;
  static inline Event<> OnDrinkStart;
  static inline Event<> OnDrinkComplete;

  static void TriggerFoodBite() { OnFoodBite.Trigger(); }
  static void TriggerFoodSwallow() { OnFoodSwallow.Trigger(); }
  static void TriggerCleaningComplete(Cleanable& c) { OnCleaningComplete.Trigger(c); }
  static void TriggerToyPlayStart() { OnToyPlayStart.Trigger(); }
  static void TriggerToyPlayComplete() { OnToyPlayComplete.Trigger(); }
  static void TriggerEnterIdleAnim() { OnEnterIdleAnim.Trigger(); }
  static void TriggerExitIdleAnim() { OnExitIdleAnim.Trigger(); }
  static void TriggerDrinkStart() { OnDrinkStart.Trigger(); }
  static void TriggerDrinkComplete() { OnDrinkComplete.Trigger(); }
};

/// Attached to the eat state: the first bite.
class PetEatStateBehaviour final : public anim::StateBehaviour {
 public:
  void OnStateEnter(anim::Animator&) override { CharacterActions::TriggerFoodBite(); }
};
/// Attached to the happy state: the swallow after eating (and every other happy moment).
class PetHappyStateBehaviour final : public anim::StateBehaviour {
 public:
  void OnStateEnter(anim::Animator&) override { CharacterActions::TriggerFoodSwallow(); }
};
class PetIdleStateBehaviour final : public anim::StateBehaviour {
 public:
  void OnStateEnter(anim::Animator&) override { CharacterActions::TriggerEnterIdleAnim(); }
  void OnStateExit(anim::Animator&) override { CharacterActions::TriggerExitIdleAnim(); }
};
class PetPlayStateBehaviour final : public anim::StateBehaviour {
 public:
  void OnStateEnter(anim::Animator&) override { CharacterActions::TriggerToyPlayStart(); }
  void OnStateExit(anim::Animator&) override { CharacterActions::TriggerToyPlayComplete(); }
};
class PetDrinkStateBehaviour final : public anim::StateBehaviour {
 public:
  void OnStateEnter(anim::Animator&) override { CharacterActions::TriggerDrinkStart(); }
  void OnStateExit(anim::Animator&) override { CharacterActions::TriggerDrinkComplete(); }
};

}  // namespace pp
