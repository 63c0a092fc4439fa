// The pet on a mini-game's game-over screen: the chosen pet, animated with its room rig, drawn
// into a rectangle of a UI canvas. When the game's reward has landed
// (GameFlowActions::OnGameOverRewardDropped) the pet jumps for joy ("Pet_Happy") with hearts
// and stars around it and its happy voice; when the happy state ends it raises
// GameFlowActions::TriggerGameOverPetAnimFinished, which starts the game's own game-over
// particles.
//
//   auto& petRect = ui::CreateRect(panel.object(), "Pet", {0.5f, 0.5f}, {-170, 150}, {400, 400});
//   GameOverPet& pet = BuildGameOverPet(petRect);   // the chosen pet ("CurrentCharacter")
//   ...
//   GameFlowActions::TriggerGameOverRewardDropped();   // the reward's landing: the pet celebrates
//
// The pet is made of world objects (a "stage") on kOffscreenPetLayer, a layer that the view
// takes out of every camera's culling mask, so only the view draws it: above the panel, inside
// its rectangle, at any canvas scale. The stage lives and sleeps with the rectangle's object
// (active while it is, destroyed with it). Sound plays through the shared effects hub.
#pragma once

#include <optional>

#include "pp/anim/animator.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/pet/pet_animation.h"
#include "pp/render/particles.h"
#include "pp/ui/widgets.h"

namespace pp {

namespace ui {
class RectTransform;
}

/// Objects on this layer are drawn by their views only (no camera draws it while a view lives).
inline constexpr int kOffscreenPetLayer = 30;

/// A UI graphic that draws a stage of world objects into its rectangle: the square of
/// `stageSize` world units centred on the stage root + `stageCentre` fits the rectangle's
/// shorter side, centred. Renderers draw in their sorting order, as in the world.
class PetStageView final : public ui::Graphic {
 public:
  Ref<Object> stage;
  float stageSize = 4.6f;       // world units
  Vec2 stageCentre{0, 0.15f};   // world units from the stage root

  void Paint(Painter& painter, const Rect& r) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;
  void OnTearDown() override;
};

/// The celebrating pet (on the rectangle's object, listening while active).
class GameOverPet final : public Behaviour {
 public:
  Ref<anim::Animator> animator;
  /// Emitters on the stage played when the pet celebrates (hearts, stars).
  std::vector<Ref<ParticleSystem>> celebrationParticles;
  /// Sound of the celebration (played through QVR_FXActions; its particles are not used).
  FXPackPtr celebrationSfx;

  /// What the reward's landing does: "Pet_Happy", the particles and the sound.
  void Celebrate();
  /// Raises GameFlowActions::TriggerGameOverPetAnimFinished directly.
  void TriggerAnimEnd();
  int celebrations() const { return celebrations_; }

  void OnEnable() override;

 private:
  int celebrations_ = 0;
};

/// On the game-over pet's happy state: leaving it raises TriggerGameOverPetAnimFinished.
class GameOverPetHappyState final : public anim::StateBehaviour {
 public:
  void OnStateExit(anim::Animator&) override;
};

/// The pet controller for the game-over screen: the room's states and triggers; the happy
/// state carries GameOverPetHappyState and no state raises the room's CharacterActions.
std::shared_ptr<const anim::AnimatorController> GameOverPetAnimatorController();

/// Builds the game-over pet into `rect` (a laid-out UI rectangle): a PetStageView and a
/// GameOverPet on its object and the stage "GameOverPetStage" (the pet's rig, the particles).
/// `kind` defaults to the chosen pet.
GameOverPet& BuildGameOverPet(ui::RectTransform& rect, std::optional<PetKind> kind = std::nullopt);

}  // namespace pp
