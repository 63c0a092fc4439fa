// The reward part of the room scene: the reward list with the daily reset, the five containers
// with their item templates (draggable items with a floor shadow), the room's floor layout and
// the manager that fills the containers when the room opens.
#pragma once

#include "pp/core/world.h"
#include "pp/pet/reward_item.h"

namespace pp {

class ResourceContainerManager;

/// Where each container stands and where the floor lines are (world units, the room's
/// 17.78 x 10 view centred on 0; y grows towards the back of the room).
struct RoomContainerLayout {
  Vec3 foodBowl{-4.1f, -3.75f, 0};
  Vec3 toyBox{-6.9f, -1.45f, 0};
  Vec3 bath{2.5f, -1.95f, 0};
  Vec3 balloonTank{-7.9f, -3.35f, 0};
  Vec3 drinkBox{1.1f, -3.95f, 0};
  float back = -2.2f;            // the floor's back edge (skirting board)
  float front = -4.8f;           // its front edge
  float petFeet = -3.3f;
  float toyContainerFront = -2.33f;
  float bathFront = -2.85f;
  float foodContainerBack = -3.3f;
  float foodContainerFront = -4.25f;
  float leftWall = -8.5f, rightWall = 8.5f;
  float roamLimitLeft = -6.0f, roamLimitRight = 1.8f;
};

/// The item template of a kind: its sprite (the balloon's on a "Visual" child), a kinematic
/// body and collider, the kind's tag, its draggable item and its "Shadow".
std::shared_ptr<const Template> RoomItemTemplate(DraggableItemType type);

/// "Rewards" (RewardManager), "RoomLayout" (RoomBehaviour with its markers), "Food_Bowl",
/// "Bath", "Toy_Box", "Balloon_Tank", "Drink_Box" (each with its collider; the bath also with
/// its water trigger), "BalloonPump" (pump sounds) and "ResourceContainers" (the manager,
/// containers in the order food, soap, toy, balloon, drink).
ResourceContainerManager& BuildRoomContainers(World& w, const RoomContainerLayout& layout = {});

}  // namespace pp
