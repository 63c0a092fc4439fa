// The pet's animator: the controller (states, triggers, the state behaviours that raise
// CharacterActions), the bone clips of each state for the cat and the dog, and
// PetAnimationManager, which sets the triggers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pp/anim/animator.h"
#include "pp/anim/bone_clip.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp {

/// Animator state names of the pet (tested by name in the care code).
namespace pet_states {
inline constexpr const char* kIdle = "Pet_Idle";
inline constexpr const char* kWalkLeft = "Pet_Walk_Left";
inline constexpr const char* kWalkRight = "Pet_Walk_Right";
inline constexpr const char* kWelcome = "Pet_Welcome";
inline constexpr const char* kHungry = "Pet_Hungry";
inline constexpr const char* kBored = "Pet_Bored";
inline constexpr const char* kDirty = "Pet_Dirty";
inline constexpr const char* kLookAtFood = "Pet_Look_At_Food";
inline constexpr const char* kFoodDropToTray = "Pet_Food_Drop_To_Tray";
inline constexpr const char* kEat = "Pet_Eat";
inline constexpr const char* kHappy = "Pet_Happy";
inline constexpr const char* kPlaying = "Pet_Playing";
inline constexpr const char* kDrink = "Pet_Drink";
inline constexpr const char* kBalloon = "Pet_Balloon_Interaction";
inline constexpr const char* kStroke = "Pet_Stroke";
inline constexpr const char* kIntroCleaning = "Pet_Intro_Cleaning";
inline constexpr const char* kIdleCleaning = "Pet_Idle_Cleaning";
inline constexpr const char* kOutroCleaning = "Pet_Outro_Cleaning";
}  // namespace pet_states

enum class PetKind { Cat = 0, Dog = 1 };

/// The controller shared by both pets (same states and triggers; the clips differ in art only).
std::shared_ptr<const anim::AnimatorController> PetAnimatorController();
/// Bone clips by state name. Bones: "Rig" (whole pet), "Body", "Head", "Tail", "PawLeft",
/// "PawRight", "EarLeft", "EarRight"; slots "Eyes" (open, up, closed, happy, sad) and "Mouth"
/// (smile, open, lick, sad). Offsets in world units of a pet drawn 4.2 units tall.
const std::map<std::string, std::shared_ptr<const anim::BoneClip>, std::less<>>& PetBoneClips(PetKind kind);

class PetAnimationManager final : public Behaviour {
 public:
  Ref<anim::Animator> animator;

  void TriggerIdleAnimation();
  void TriggerHungryAnimation() { Set("Pet_Hungry"); }
  void TriggerLookAtFoodAnimation();
  void TriggerFoodDroppedToTrayAnimation() { Set("Pet_Food_Drop_To_Tray"); }
  void TriggerEatingAnimation() { Set("Pet_Gulp"); }
  void TriggerPlayingAnimation() { Set("Pet_Playing"); }
  void TriggerBoredAnimation() { Set("Pet_Bored"); }
  void TriggerDirtyAnimation() { Set("Pet_Dirty"); }
  /// The cleaning animation for the state the animator is in (see the soap contact).
  void TriggerCleaningAnimation();
  void TriggerCleaningStopAnimation() { Set("Pet_Stop_Cleaning"); }
  void TriggerHappyAnimation() { Set("Pet_Happy"); }
  void TriggerBalloonInteraction() { Set("Pet_Balloon_Interaction"); }
  void TriggerPatAnimation();
  void TriggerStopPatAnimation() { Set("Pet_Stop_Stroke"); }
  void TriggerWalkRightAnimation() { Set("Pet_Walk_Right"); }
  void TriggerWalkLeftAnimation() { Set("Pet_Walk_Left"); }
  void TriggerWelcomeAnimation() { Set("Pet_Welcome"); }
  void TriggerDrinkAnimation() { Set("Pet_Drink"); }
  void TriggerToyWantAnimation() {}

  void OnSetUp() override;

 private:
  void Set(std::string_view trigger);
  void Reset(std::string_view trigger);
};

}  // namespace pp
