// The pet's part of the room scene "4_Meta_Scene": the chosen pet with its rig, thought
// bubble, reach and pat areas and effect points; the room's touch routing, poop and cobwebs;
// and, behind a developer switch, a panel that grants each care item and brings it to the pet.
//
// The shell's room builder calls BuildPetRoomContent (wired by the app, so the shell does not
// depend on the pet). Room parts still to come (containers, rewards, dragging, tutorials) add
// themselves in BuildPetRoomContent next to the pet, and can replace the developer panel.
#pragma once

#include "pp/core/world.h"
#include "pp/pet/pet_animation.h"
#include "pp/pet/reward_item.h"

namespace pp {

class PetManager;

struct PetRoomLayout {
  Vec3 petPosition{-1.0f, -1.5f, 0.0f};  // centre of the pet's 4.2-unit artboard
  float roamLimitLeft = -6.0f;
  float roamLimitRight = 1.8f;
};

/// The drawn and animated part of a pet, under its root object.
struct PetRig {
  Object* rig = nullptr;   // "Rig": the whole pet's bone, its feet at the root's origin - 2.1 units
  Object* body = nullptr;  // "Body"
  Object* head = nullptr;  // "Head"
  anim::Animator* animator = nullptr;  // on the root
};

/// The pet's parts ("Shadow", "Rig" > "Body" > "Tail", paws, "Head" > ears, "Eyes", "Mouth"),
/// drawn on the 4.2-unit artboard centred on `root`, with the animator (the given controller,
/// or the shared pet controller) and the bone clips that move them.
PetRig BuildPetRig(World& w, PetKind kind, Object& root, std::shared_ptr<const anim::AnimatorController> controller = nullptr);

/// Builds the pet of `kind` (a tree of rig parts with every pet behaviour) at `position`.
/// Objects: the pet ("Cat" or "Dog") with "Rig" > "Body" > ..., "ThoughtBubble" > "WantedItem",
/// "Mouth", "HeadFX", "ToyFX", "PatArea", "Reach".
Object& BuildPet(World& w, PetKind kind, Vec3 position, const PetRoomLayout& layout = {});

/// The chosen pet ("CurrentCharacter": 1 dog, else cat).
PetKind ChosenPet(const World& w);

/// Everything of the pet in the room (see above).
void BuildPetRoomContent(World& w, const PetRoomLayout& layout = {});

/// The soap's scrubbing sounds, bubbles and dirt flakes on a soap item.
void AddSoapEffects(World& w, Object& soapItem);

/// The developer switch of the care panel: preference "DeveloperCarePanel" > 0, or the
/// environment variable PEBBLE_PALS_DEVELOPER=1.
bool DeveloperCarePanelEnabled(const World& w);

/// Builds the developer care panel (five item buttons) for `pet`.
void BuildDeveloperCarePanel(World& w, PetManager& pet);

/// Developer panel action: marks the item earned today and brings one to the pet as a child's
/// drag would (pick-up, carry into reach, release; the soap is rubbed over the pet first).
void GiveItemToPet(World& w, PetManager& pet, DraggableItemType type);

}  // namespace pp
