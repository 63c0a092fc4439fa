// The reward part of the room scene: the reward list with the daily reset, the five containers
// with their item templates, and the manager that fills them when the room opens.
#pragma once

#include "pp/core/world.h"
#include "pp/pet/reward_item.h"

namespace pp {

class ResourceContainerManager;

/// Where each container stands (world units, the room's 17.78 x 10 view centred on 0).
struct RoomContainerLayout {
  Vec3 foodBowl{-4.1f, -3.75f, 0};
  Vec3 toyBox{-6.9f, -1.55f, 0};
  Vec3 bath{2.2f, -1.35f, 0};
  Vec3 balloonTank{-7.9f, -3.35f, 0};
  Vec3 drinkBox{1.4f, -3.95f, 0};
};

/// The item template of a kind: its sprite, a box collider and the kind's tag, at its scale.
std::shared_ptr<const Template> RoomItemTemplate(DraggableItemType type);

/// "Rewards" (RewardManager), "Food_Bowl", "Bath", "Toy_Box", "Balloon_Tank", "Drink_Box" and
/// "ResourceContainers" (the manager, containers in the order food, soap, toy, balloon, drink).
ResourceContainerManager& BuildRoomContainers(World& w, const RoomContainerLayout& layout = {});

}  // namespace pp
