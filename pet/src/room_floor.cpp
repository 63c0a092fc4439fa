/*
 * Works out how deep in the drawn room a dropped item lies, where it comes to rest and which
 * containers it can touch. RoomBehaviour holds the floor lines and turns a height into a sorting
 * order. DroppedPlayItemManager reacts to drop and balloon push events: it puts an invisible
 * platform under the item, starts its physics and, after a short wait, applies the container rule
 * for the item's sorting order. Each item keeps its platform across drops, and collision pairs are
 * switched off so that items don't land on one another's platforms.
 */
#include "pp/pet/room_floor.h"

#include <cmath>

#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/user_interaction.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/physics2d.h"

namespace pp {

namespace {
// A marker that isn't set yields the fallback instead of a null access.
float Y(const Ref<Object>& o, float fallback) { return o ? o->transform().position().y : fallback; }
}  // namespace

// ----- layout -----------------------------------------------------------------------------

float RoomBehaviour::BackLimit() const { return Y(back, 0.0f); }
float RoomBehaviour::FrontLimit() const { return Y(front, -5.0f); }

// A higher y is farther back, so the tests run from back to front and need the markers in falling
// order of y. With the toy box front at -1 and the bath front at -2, a y of -1.5 fails the first
// test and passes the second. A missing marker counts as 1e9, so its band is skipped.
int RoomBehaviour::GetSpriteOrderFromYPos(float y) const {
  if (y >= Y(toyContainerFront, 1e9f)) return RoomConstants::insideToyAndBathContainerSortingOrder;
  if (y >= Y(bathFront, 1e9f)) return RoomConstants::inFrontOfToyContainerInsideBathSortingOrder;
  if (y >= Y(petFeet, 1e9f)) return RoomConstants::inFrontOfBathBehindCatSortingOrder;
  if (y >= Y(foodContainerFront, 1e9f)) return RoomConstants::insideFoodBowlInFrontOfCatSortingOrder;
  return RoomConstants::inFrontOfFoodBowlSortingOrder;
}

// The order is fixed because ApplyContainerRule matches its hits table to it by index. Entries can
// be null.
std::array<physics2d::Collider2D*, 6> RoomBehaviour::ContainerColliders() const {
  return {foodContainerCollider.get(), toyContainerCollider.get(),  bathCollider.get(),
          bathInsideTrigger.get(),     drinkContainerCollider.get(), balloonTankCollider.get()};
}

// ----- dropped items ----------------------------------------------------------------------

void DroppedPlayItemManager::OnSetUp() {
  // A held item passes through everything solid; items on the floor lie at different depths
  // of the drawn room, so they do not stack on one another either.
  auto& physics = physics2d::Physics2D::Of(world());
  physics.IgnoreLayerCollision(room_layers::kHeld, droppedItemLayer);
  physics.IgnoreLayerCollision(room_layers::kHeld, room_layers::kHeld);
  physics.IgnoreLayerCollision(droppedItemLayer, droppedItemLayer);
  // Nor on the items still waiting in their containers.
  physics.IgnoreLayerCollision(droppedItemLayer, room_layers::kInContainer);
  physics.IgnoreLayerCollision(room_layers::kHeld, room_layers::kInContainer);
}

void DroppedPlayItemManager::OnEnable() {
  // The event's position is ignored; ItemDropped reads the item's own dropPos.
  WhileEnabled(UserInteractionActions::onDropItemOnGround.Subscribe([this](Vec2, Object& item) { ItemDropped(item, false); }));
  WhileEnabled(UserInteractionActions::onBalloonPush.Subscribe([this](Vec2, Object& item) { ItemDropped(item, true); }));
}

Object& DroppedPlayItemManager::MakePlatform(Vec3 at) {
  Object& p = world().CreateObject("ItemPlatform");
  p.transform().SetPosition(at);
  auto& box = p.AddComponent<physics2d::BoxCollider2D>();
  box.SetSize(platformSize);
  box.SetTrigger(true);  // solid once the container rule has run
  return p;
}

// The first drop creates the platform and its ignore pairs; later drops just move the platform, as
// the pairs still hold.
void DroppedPlayItemManager::ItemDropped(Object& item, bool balloonPush) {
  DraggableItem* d = item.GetComponent<DraggableItem>();
  if (!d || item.pendingDestroy()) return;
  auto& physics = physics2d::Physics2D::Of(world());
  physics2d::Collider2D* itemCol = d->col();
  const Vec3 platformAt = d->dropPos - Vec3{0, yMargin, 0};
  if (!d->itemPlatform) {
    Object& p = MakePlatform(platformAt);
    auto* platform = p.GetComponent<physics2d::Collider2D>();
    d->itemPlatform.Reset(&p);
    // Each item rests on its own platform only.
    for (auto& other : playItemColliders)
      if (other) physics.IgnoreCollision(*platform, *other);
    // The loop above covers the new platform against older items; this one covers older platforms
    // against the new item.
    if (itemCol)
      for (auto& older : platformColliders)
        if (older) physics.IgnoreCollision(*older, *itemCol);
    // Added only after both loops. Earlier, the item would be paired with its own platform and
    // fall through it.
    platformColliders.emplace_back(platform);
    playItemColliders.emplace_back(itemCol);
    playItems.emplace_back(d);
  } else {
    d->itemPlatform->transform().SetPosition(platformAt);
  }
  Ref<DraggableItem> ref(d);
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine; captures would be gone after the first wait. The Ref is tested again because the
  // item may be destroyed meanwhile.
  StartRoutine([](DroppedPlayItemManager* self, Ref<DraggableItem> r) -> Routine {
    co_await Seconds(0.05);
    if (DraggableItem* it = r.get()) self->ApplyContainerRule(*it);
  }(this, ref));

  // A pushed balloon ignores all the containers from the first moment. ApplyContainerRule then
  // sets each pair anew 0.05 seconds later.
  if (balloonPush && itemCol)
    if (const RoomBehaviour* room = RoomBehaviour::instance())
      for (physics2d::Collider2D* c : room->ContainerColliders())
        if (c) physics.IgnoreCollision(*itemCol, *c);
  d->ActivatePhysics();
  item.SetLayer(droppedItemLayer);
  if (balloonPush || d->hasVelocity || d->Type() == DraggableItemType::Balloon) return;
  // pushArea is a full width and height centred on this object, hence the halves. An item inside
  // it is shoved outward to the nearer side; one exactly in the middle goes right.
  const Vec3 at = item.transform().position(), centre = transform().position();
  if (std::fabs(at.x - centre.x) <= pushArea.x * 0.5f && std::fabs(at.y - centre.y) <= pushArea.y * 0.5f) {
    const float side = at.x - centre.x >= 0.0f ? 1.0f : -1.0f;
    d->AddForce({side * pushForce, pushYForce});
  }
}

void DroppedPlayItemManager::ApplyContainerRule(DraggableItem& item) {
  auto& physics = physics2d::Physics2D::Of(world());
  // The platform turns solid before the early return below, so the item still has a floor when
  // there is no room.
  if (Object* p = item.itemPlatform.get())
    if (auto* c = p->GetComponent<physics2d::Collider2D>()) c->SetTrigger(false);
  const RoomBehaviour* room = RoomBehaviour::instance();
  physics2d::Collider2D* itemCol = item.col();
  if (!room || !itemCol || itemCol->destroying()) return;
  const auto containers = room->ContainerColliders();
  // Index order: food bowl, toy box, bath, bath inside, drink box, balloon tank.
  std::array<bool, 6> hits{};
  // True means the item hits that container. An item at toy box depth, for instance, can hit the
  // toy box, the bath and the bath's water but passes the food bowl. An order not listed hits
  // everything.
  switch (item.GetSpriteOrder()) {
    case RoomConstants::insideToyAndBathContainerSortingOrder: hits = {false, true, true, true, false, false}; break;
    case RoomConstants::inFrontOfToyContainerInsideBathSortingOrder: hits = {false, false, true, true, false, false}; break;
    case RoomConstants::inFrontOfBathBehindCatSortingOrder: break;
    case RoomConstants::insideFoodBowlBehindCatSortingOrder: hits = {false, false, false, false, false, true}; break;
    case RoomConstants::insideFoodBowlInFrontOfCatSortingOrder: hits = {true, false, false, false, true, false}; break;
    case RoomConstants::inFrontOfFoodBowlSortingOrder: break;
    default: hits.fill(true); break;
  }
  // The last argument means "ignore", hence the negation. Pairs are written both ways, so an item
  // dropped again at another depth regains the contacts it had lost.
  for (size_t i = 0; i < containers.size(); ++i)
    if (containers[i]) physics.IgnoreCollision(*itemCol, *containers[i], !hits[i]);
}

}  // namespace pp
