// The room's floor: the layout singleton with its floor and wall lines and the containers'
// colliders, the drawing order of a floor point, and the manager that lands released items on
// platforms of their own and decides which containers they can fall into.
#pragma once

#include <array>
#include <vector>

#include "pp/core/ref.h"
#include "pp/core/singleton.h"
#include "pp/math/vec.h"

namespace pp {

class DraggableItem;
namespace physics2d {
class Collider2D;
}

/// Scene singleton: markers (objects whose positions are the room's lines) and the six
/// container colliders.
class RoomBehaviour final : public NonPersistentSingleton<RoomBehaviour> {
 public:
  Ref<physics2d::Collider2D> foodContainerCollider, toyContainerCollider, bathCollider, bathInsideTrigger,
      drinkContainerCollider, balloonTankCollider;
  Ref<Object> back, front, petFeet, toyContainerFront, foodContainerBack, foodContainerFront, bathFront;
  Ref<Object> leftWallStart, rightWallStart;
  Ref<Object> roamLimitLeft, roamLimitRight;

  float BackLimit() const;
  float FrontLimit() const;
  /// Drawing order of an item whose floor point is at `y` (y grows towards the back).
  int GetSpriteOrderFromYPos(float y) const;
  /// The six container colliders (null entries for missing ones), in field order.
  std::array<physics2d::Collider2D*, 6> ContainerColliders() const;
};

/// Lands released items: each gets a platform of its own at its floor point, solid for it
/// only; the container rule (by drawing order) chooses the containers it may fall into; a
/// slow release at the pet pushes the item aside.
class DroppedPlayItemManager final : public Behaviour {
 public:
  float pushForce = 5.0f;
  float pushYForce = 0.2f;
  Vec2 pushArea{1.0f, 1.0f};  // world units, centred on this object
  Vec2 platformSize{1.4f, 0.1f};
  float yMargin = 0.15f;
  int droppedItemLayer = 14;
  std::vector<Ref<physics2d::Collider2D>> platformColliders;
  std::vector<Ref<physics2d::Collider2D>> playItemColliders;
  std::vector<Ref<DraggableItem>> playItems;

  void OnSetUp() override;
  void OnEnable() override;

  void ItemDropped(Object& item, bool balloonPush);
  /// Which containers the item may hit, from its drawing order now.
  void ApplyContainerRule(DraggableItem& item);

 private:
  Object& MakePlatform(Vec3 at);
};

}  // namespace pp
