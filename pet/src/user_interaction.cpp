/*
 * Turns a touch into a press and a release on one object of the room. TouchDown casts a circle at
 * the finger's world point, remembers the object it hits and the finger to follow, and calls
 * OnTouchDown; OnUpdate then watches that finger and calls OnTouchUp once it has ended or been
 * cancelled. Between the two calls itemIsHeld_ keeps further touches from taking another object.
 * The pick-up trigger tells listeners which kind of item was taken, and the pat collider passes
 * press and release on as the start and end of petting.
 */
#include "pp/pet/user_interaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/pet_manager.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/physics2d.h"
#include "pp/render/camera.h"

namespace pp {

void UserInteractionActions::TriggerPickUpItem(Vec2 pos, Object& item, DraggableItemType type) {
  // Listeners to any pick-up run before those for the item's own type.
  onPickUpItem.Trigger(pos, item);
  switch (type) {
    case DraggableItemType::Food: onFoodPickedUp.Trigger(pos, item); break;
    case DraggableItemType::Soap: onSoapPickedUp.Trigger(pos, item); break;
    case DraggableItemType::Toy: onToyPickedUp.Trigger(pos, item); break;
    case DraggableItemType::Balloon: onBalloonPickedUp.Trigger(pos, item); break;
    case DraggableItemType::Drink: onDrinkPickedUp.Trigger(pos, item); break;
  }
}

Vec3 InteractionManager::ScreenToWorld(Vec2 screen) const {
  const Camera* cam = Camera::Main(world());
  // With no main camera the screen position is passed on as a world position, so callers still get
  // a point.
  if (!cam) return {screen.x, screen.y, 0};
  Vec3 p = cam->ScreenToWorldPoint(screen);
  p.z = 0;
  return p;
}

IInteractable* InteractionManager::Cast(Vec2 p) const {
  // A circle along the camera ray is, in an orthographic 2D room, a circle at the point: the
  // first collider it overlaps whose object has the touch interface.
  // An item wins over the pet's pat area under it (the child reaches for the item); among
  // items, the one nearest the finger.
  const Object* onlyUnder = modal && modal->activeInHierarchy() ? modal.get() : nullptr;
  // The walk starts at the object's own transform, so the modal itself counts as well as
  // everything below it.
  auto under = [onlyUnder](const Object& o) {
    if (!onlyUnder) return true;
    for (const Transform* t = &o.transform(); t; t = t->parent())
      if (&t->object() == onlyUnder) return true;
    return false;
  };
  // An open modal skips the physics query; its touch areas are then found by the second search,
  // even those with colliders.
  if (auto* physics = onlyUnder ? nullptr : world().GetSystem<physics2d::Physics2D>()) {
    IInteractable* first = nullptr;
    DraggableItem* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (physics2d::Collider2D* c : physics->OverlapCircleAll(p, castRadius, LayerMask{interactableLayer})) {
      if (auto* item = c->object().GetComponent<DraggableItem>(); item && item->pickable()) {
        const Vec3 at = item->GetVisualPosition();
        const float d = (at.x - p.x) * (at.x - p.x) + (at.y - p.y) * (at.y - p.y);
        // Squared distances order the items the same way, so no root is needed here.
        if (d < nearestDistance) {
          nearestDistance = d;
          nearest = item;
        }
        continue;
      }
      if (!first)
        for (auto& comp : c->object().components())
          if (auto* i = dynamic_cast<IInteractable*>(comp.get())) {
            first = i;
            break;
          }
    }
    if (nearest) return nearest;
    if (first) return first;
  }
  // Objects without colliders: the nearest touch area within castRadius of the point.
  IInteractable* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (TouchArea* area : world().FindObjects<TouchArea>()) {
    Object& o = area->object();
    if (!under(o)) continue;
    if (!onlyUnder && o.GetComponent<physics2d::Collider2D>()) continue;  // answered by the physics query
    // The range test must come before the shift: shifting by a negative count or by 32 or more is
    // undefined.
    if (o.layer() < 0 || o.layer() >= 32 || !(interactableLayer & (1u << o.layer()))) continue;
    IInteractable* target = nullptr;
    for (auto& c : o.components())
      if (auto* i = dynamic_cast<IInteractable*>(c.get())) target = i;
    if (!target) continue;
    const Vec3 c = o.transform().position();
    const Vec2 d{p.x - (c.x + area->offset.x), p.y - (c.y + area->offset.y)};
    // Distance to the area's edge, negative inside it: with radius 0.5, a finger 0.3 from the
    // centre gives -0.2, and one 0.7 away gives 0.2, a hit only if castRadius is at least 0.2.
    const float dist = std::sqrt(d.x * d.x + d.y * d.y) - area->radius;
    if (dist <= castRadius && dist < bestDistance) {
      bestDistance = dist;
      best = target;
    }
  }
  return best;
}

void InteractionManager::TouchDown() {
  UserInteractionActions::TriggerTouchDown();
  if (itemIsHeld_) return;
  auto* input = world().GetSystem<InputSystem>();
  if (!input || input->touchCount() == 0) return;
  const Touch& first = input->GetTouch(0);
  touchPos = ScreenToWorld(first.position);
  fingerId_ = first.fingerId;
  IInteractable* hit = Cast({touchPos.x, touchPos.y});
  if (!hit) return;
  held_ = hit;
  if (auto* b = dynamic_cast<Component*>(hit)) heldObject_.Reset(&b->object());
  for (const Touch& t : input->touches())
    if (t.phase == TouchPhase::Began) fingerId_ = t.fingerId;
  itemIsHeld_ = true;
  hit->OnTouchDown();
}

void InteractionManager::OnUpdate() {
  if (!itemIsHeld_) return;
  auto* input = world().GetSystem<InputSystem>();
  if (!input || input->touchCount() == 0) return;
  const Touch* t = input->FindTouch(fingerId_);
  if (!t) return;
  touchPos = ScreenToWorld(t->position);
  if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
    // The hold is cleared before OnTouchUp, so whatever that call sets off finds the manager free.
    itemIsHeld_ = false;
    IInteractable* held = heldObject_ ? held_ : nullptr;  // the object may be gone
    held_ = nullptr;
    if (held) held->OnTouchUp();
  }
}

void PetPatCollider::OnTouchDown() {
  if (PetManager* m = petManager.get()) m->TryToStartPetting();
}

void PetPatCollider::OnTouchUp() {
  if (PetManager* m = petManager.get()) m->StopPetting();
}

}  // namespace pp
