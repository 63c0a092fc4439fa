// Touch routing of the pet room and its event hub: a touch that goes down on an object with
// the touch interface holds it until that finger lifts.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/pet/reward_item.h"

namespace pp {

class PetManager;

/// Room events; item events carry the item's 2D position and the item object.
struct UserInteractionActions {
  static inline Event<Vec2, Object&> onPickUpItem;
  static inline Event<Vec2, Object&> onFoodPickedUp;
  static inline Event<Vec2, Object&> onSoapPickedUp;
  static inline Event<Vec2, Object&> onToyPickedUp;
  static inline Event<Vec2, Object&> onBalloonPickedUp;
  static inline Event<Vec2, Object&> onDrinkPickedUp;
  static inline Event<Vec2, Object&> onDropItem;
  static inline Event<Vec2, Object&> onDropItemOnGround;
  static inline Event<Vec2, Object&> onBalloonPush;
  static inline Event<> onTouchDown;
  static inline Event<> onHideMiniGameButtonsTriggered;
  static inline Event<> onDisplayMiniGameButtonsTriggered;

  /// onPickUpItem, then the typed event of `type`.
  static void TriggerPickUpItem(Vec2 pos, Object& item, DraggableItemType type);
  static void TriggerDropItem(Vec2 pos, Object& item) { onDropItem.Trigger(pos, item); }
  static void TriggerDropItemOnGround(Vec2 pos, Object& item) { onDropItemOnGround.Trigger(pos, item); }
  static void TriggerBalloonPush(Vec2 pos, Object& item) { onBalloonPush.Trigger(pos, item); }
  static void TriggerTouchDown() { onTouchDown.Trigger(); }
  static void TriggerHideMiniGameButtons() { onHideMiniGameButtonsTriggered.Trigger(); }
  static void TriggerDisplayMiniGameButtons() { onDisplayMiniGameButtonsTriggered.Trigger(); }
};

/// Something a touch can hold (items, the pet's pat area, poop and cobwebs).
class IInteractable {
 public:
  virtual ~IInteractable() = default;
  virtual void OnTouchDown() = 0;
  virtual void OnTouchUp() = 0;
};

/// A touchable circle around its object, for the room's touch routing (world units). It
/// stands in for a 2D collider until the room's objects carry physics shapes.
class TouchArea final : public Behaviour {
 public:
  float radius = 0.5f;
  Vec2 offset{};
};

/// Routes the room's touches. TouchDown is bound to the room's full-screen pointer catcher.
class InteractionManager final : public Behaviour {
 public:
  /// Object layers whose objects can be touched (bit mask of Object::layer()).
  uint32_t interactableLayer = ~0u;
  /// Circle cast radius in world units.
  float castRadius = 0.5f;

  /// While set and active, touches reach only the touch areas under this object (an open
  /// notice that must be answered first).
  Ref<Object> modal;
  /// Shared touch position in world units (z = 0), updated while an item is held.
  static inline Vec3 touchPos{};

  void TouchDown();
  bool holding() const { return itemIsHeld_; }
  void OnUpdate() override;

 private:
  IInteractable* Cast(Vec2 world) const;
  Vec3 ScreenToWorld(Vec2 screen) const;
  Ref<Object> heldObject_;
  IInteractable* held_ = nullptr;
  int fingerId_ = -1;
  bool itemIsHeld_ = false;
};

/// The pet's pat area: holding it pats the pet.
class PetPatCollider final : public Behaviour, public IInteractable {
 public:
  Ref<PetManager> petManager;
  void OnTouchDown() override;
  void OnTouchUp() override;
};

/// A balloon item as the pet needs it (implemented by the room's balloon).
class IBalloonItem {
 public:
  virtual ~IBalloonItem() = default;
  /// Bursts the balloon (sound, particles, removal).
  virtual void Pop() = 0;
  /// An impulse in world units, x and y.
  virtual void Push(Vec2 impulse) = 0;
  /// Where the balloon's string meets the floor (world units).
  virtual Vec3 FloorPoint() const = 0;
};

}  // namespace pp
