/*
 * Moves items with the finger, hands them to physics when they fall, and keeps a shadow on the
 * floor beneath them. A touch takes the item from its container and makes its body kinematic;
 * OnUpdate then samples the finger and OnFixedStep moves the body, until the release stores a
 * throw velocity that ActivatePhysics uses later. The balloon puts a pumping phase before the
 * drag, and the soap has a release without a throw. The shadow listens to onPickStateChanged and
 * writes the drawing order and dropPos back to the item, while the pump sounds follow the
 * balloon's events.
 */
#include "pp/pet/draggable_item.h"

#include <algorithm>
#include <cmath>

#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/room_floor.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"

namespace pp {

namespace {
Vec2 XY(Vec3 v) { return {v.x, v.y}; }
float LengthSq(Vec2 v) { return v.x * v.x + v.y * v.y; }
}  // namespace

// ----- base item --------------------------------------------------------------------------

void DraggableItem::OnSetUp() {
  if (const char* name = ContainerNameForTag(object().tag())) containerObject_.Reset(world().FindIncludingInactive(name));
  baseScale = transform().localScale();
  col_.Reset(object().GetComponentInChildren<physics2d::Collider2D>(true));
  body_.Reset(GetComponent<physics2d::Rigidbody2D>());
  _spriteRenderer.Reset(object().GetComponentInChildren<SpriteRenderer>(true));
  dropPos = transform().position();
}

// Looks the component up through the object reference on each call, so callers must expect null
// when the item has no container or the container is gone.
IResourceContainer* DraggableItem::container() const {
  Object* o = containerObject_.get();
  return o ? o->GetComponent<ResourceContainer>() : nullptr;
}

Vec2 DraggableItem::FingerWorld() const { return XY(InteractionManager::touchPos); }

void DraggableItem::MakeKinematic() {
  if (physics2d::Rigidbody2D* b = body_.get()) {
    b->SetBodyType(physics2d::BodyType2D::Kinematic);
    b->SetVelocity({0, 0});
    b->SetAngularVelocity(0);
  }
}

// Starts a drag from a clean state: the old throw and running tweens are dropped first, so neither
// competes with the finger. An item that is not pickable ignores the touch entirely.
void DraggableItem::BaseTouchDown() {
  if (!_pickable) return;
  hasVelocity = false;
  throwVelocity_ = {};
  tween::Kill(object());  // a put-back or drop-in in progress ends where it is
  object().SetLayer(room_layers::kHeld);
  MakeKinematic();
  const Vec2 f = FingerWorld();
  _touchStartPos = _touchCurrentPos = _prevFramePos = f;
  _dragVelocity = {};
  if (IResourceContainer* c = container()) c->UserWantsToRemoveItemFromContainer(object());
  // Read after the container has been told, so that a move made by that call is part of the drag's
  // starting point.
  _initialPosition = transform().position();
  _isTouching = true;
  onPickStateChanged.Trigger(true);
  UserInteractionActions::TriggerPickUpItem(XY(transform().position()), object(), _type);
}

void DraggableItem::BaseTouchUp(bool raiseDrop) {
  if (!_pickable || !_isTouching) return;
  _isTouching = false;
  // The threshold is a squared speed, so about 0.32 units per second is the slowest drag that
  // counts as a throw. A third of the speed is kept: a drag at 3 units per second throws at 1.
  if (LengthSq(_dragVelocity) > 0.1f) {
    throwVelocity_ = _dragVelocity * (1.0f / 3.0f);
    hasVelocity = true;
  }
  onPickStateChanged.Trigger(false);
  if (raiseDrop) UserInteractionActions::TriggerDropItem(XY(transform().position()), object());
}

void DraggableItem::OnTouchDown() { BaseTouchDown(); }
void DraggableItem::OnTouchUp() { BaseTouchUp(); }

void DraggableItem::ReturnToContainer() {
  object().SetLayer(room_layers::kInContainer);
  if (IResourceContainer* c = container()) c->PutItemInContainer(object());
}

void DraggableItem::StartTracking() {
  _initialPosition = transform().position();
  _isTouching = true;
}

void DraggableItem::ActivatePhysics() {
  physics2d::Rigidbody2D* b = body_.get();
  if (!b) return;
  b->SetBodyType(physics2d::BodyType2D::Dynamic);
  b->SetConstraints(physics2d::Constraints2D::None());
  b->SetGravityScale(gravityScaleOnDrop);
  // The velocity must be set before the stored impulse is added, because setting it afterwards
  // would overwrite the impulse. Clearing the impulse makes it act once, not at each later fall.
  b->SetVelocity(hasVelocity ? throwVelocity_ : Vec2{0, 0});
  if (LengthSq(pendingImpulse_) > 0) {
    b->AddForce(pendingImpulse_, physics2d::ForceMode2D::Impulse);
    pendingImpulse_ = {};
  }
}

void DraggableItem::AddForce(Vec2 impulse) {
  physics2d::Rigidbody2D* b = body_.get();
  // A kinematic body takes no impulse: it is kept for the moment the item is let fall.
  if (b && b->bodyType() == physics2d::BodyType2D::Dynamic) b->AddForce(impulse, physics2d::ForceMode2D::Impulse);
  else pendingImpulse_ = pendingImpulse_ + impulse;
}

void DraggableItem::SetVelocity(Vec2 v) {
  // Stored even when the body is not dynamic, so that ActivatePhysics can apply it when the item
  // is let fall.
  throwVelocity_ = v;
  hasVelocity = true;
  if (physics2d::Rigidbody2D* b = body_.get(); b && b->bodyType() == physics2d::BodyType2D::Dynamic) b->SetVelocity(v);
}

void DraggableItem::SetSpriteOrder(int order) {
  if (SpriteRenderer* r = _spriteRenderer.get()) r->sortingOrder = order;
}

int DraggableItem::GetSpriteOrder() const {
  const SpriteRenderer* r = _spriteRenderer.get();
  return r ? r->sortingOrder : -100;
}

Vec3 DraggableItem::GetVisualPosition() const { return transform().position(); }

Vec2 DraggableItem::ClampTarget(Vec2 t) const {
  if (const RoomBehaviour* room = RoomBehaviour::instance(); room && room->leftWallStart && room->rightWallStart)
    t.x = std::clamp(t.x, room->leftWallStart->transform().position().x, room->rightWallStart->transform().position().x);
  return t;
}

void DraggableItem::OnUpdate() {
  if (!_isTouching) return;
  if (!overrideMouseInput) _touchCurrentPos = FingerWorld();
  _dragVelocity = (_touchCurrentPos - _prevFramePos) * (1.0f / time().fixedDeltaTime());
  _prevFramePos = _touchCurrentPos;
}

void DraggableItem::OnFixedStep() {
  if (!_isTouching) return;
  const float lift = overrideMouseInput ? 0.0f : MetaSettingsManager::DraggableItemYOffset();
  // The target is rebuilt from the drag's start at each step, so errors and clamping do not add
  // up. Where follow speed times fixed step is 1 and the lift is 0, an item picked up at (-4, -3)
  // goes to (-2, -2) after the finger has moved by (2, 1).
  Vec2 target = XY(_initialPosition) + Vec2{0, lift} + (_touchCurrentPos - _touchStartPos) * (_followSpeed * time().fixedDeltaTime());
  target = ClampTarget(target);
  if (physics2d::Rigidbody2D* b = body_.get()) b->MovePosition(target);
  else transform().SetPosition({target.x, target.y, transform().position().z});
}

void DraggableItem::OnDisable() {
  onPickStateChanged.Clear();
  // The platform goes with a delay of 1.0 instead of at once, and one already marked for
  // destruction is left alone.
  if (Object* p = itemPlatform.get(); p && !p->pendingDestroy()) world().Destroy(*p, 1.0);
}

// ----- balloon ----------------------------------------------------------------------------

void BalloonDraggableItem::OnSetUp() {
  DraggableItem::OnSetUp();
  _type = DraggableItemType::Balloon;
}

void BalloonDraggableItem::OnStart() {
  // The tank's balloon stands in the toy box's way on the shelf line; it never rests on it.
  if (const RoomBehaviour* room = RoomBehaviour::instance(); room && room->toyContainerCollider && col_)
    physics2d::Physics2D::Of(world()).IgnoreCollision(*col_, *room->toyContainerCollider);
}

// The first touch on a balloon that should be pumped starts pumping and returns before
// BaseTouchDown. _isTouching therefore stays false, and the base class neither moves the balloon
// nor reports it as picked up until Detach or the release.
void BalloonDraggableItem::OnTouchDown() {
  if (popped_) return;
  tapStart_ = time().realtimeSinceStartup();
  tapStartPos_ = FingerWorld();
  if (_shouldPumpOnTouchDown) {
    _shouldPumpOnTouchDown = false;
    _pumpingAir = true;
    BalloonPumpSfxActions::PumpStarted();
    pumpStart_ = pumpCurrent_ = FingerWorld();
    return;
  }
  BaseTouchDown();
  OverrideStartPos(FingerWorld());
  if (physics2d::Rigidbody2D* b = body_.get()) b->SetConstraints(physics2d::Constraints2D::FreezeRotation());
}

void BalloonDraggableItem::StopPumping() {
  _pumpingAir = false;
  _shouldPumpOnTouchDown = false;
  if (physics2d::Rigidbody2D* b = body_.get()) b->SetConstraints(physics2d::Constraints2D::FreezeRotation());
  BalloonPumpSfxActions::PumpFinished();
}

// Turns a pump touch into a drag while the finger is still down. Pumping stops first, so OnUpdate
// no longer scales the balloon, and BaseTouchDown then does the normal pick-up.
void BalloonDraggableItem::Detach() {
  StopPumping();
  if (physics2d::Collider2D* c = col_.get()) c->SetOffset({c->offset().x, 0});
  tween::Rotate(transform(), {0, 0, 0}, 0.2f).SetTarget(object());
  if (Object* v = visual.get()) tween::MoveLocalY(v->transform(), 0.0f, 0.2f).SetTarget(*v);
  BaseTouchDown();
  // Keep the finger where it grabbed the balloon relative to it.
  Vec2 start = pumpStart_;
  const Vec3 at = transform().position();
  if (std::fabs(start.x - at.x) > 0.2f) {
    const Vec3 com = centerOfMass ? centerOfMass->transform().position() : at;
    // With a scale of 0.8, a touch at x 1.0, and both the balloon and its centre of mass at 0.5, k
    // is 1.5 and the start moves to 1.0 + 1.2 = 2.2.
    const float k = com.x < start.x && at.x > start.x ? 0.75f : 1.5f;
    start.x += k * transform().localScale().x;
  }
  OverrideStartPos(start);
  floating_ = true;
}

void BalloonDraggableItem::OnUpdate() {
  if (popped_) return;
  DraggableItem::OnUpdate();
  const float dt = time().deltaTime();
  if (_pumpingAir) {
    pumpCurrent_ = FingerWorld();
    // Both sides are squared distances, which saves the square root. Reaching the limit detaches
    // the balloon; below it the scale grows linearly with the time pumped, halfway from minScale
    // to maxScale at half of pumpFillDuration.
    if (LengthSq(pumpCurrent_ - pumpStart_) >= maxDistBeforeDetachSq) {
      Detach();
    } else {
      pumpTimer_ += dt;
      const float k = std::clamp(pumpTimer_ / pumpFillDuration, 0.0f, 1.0f);
      const float s = minScale + (maxScale - minScale) * k;
      transform().SetLocalScale({s, s, 1});
      if (pumpTimer_ >= pumpFillDuration) {
        Pop();
        // The balloon is already marked for destruction here, so the floating step below must not
        // run on it.
        return;
      }
    }
  }
  // Out of the tank the balloon floats on its string: a slow bob and sway of the drawing.
  if (floating_ && !_isTouching) {
    // Waits for the drawing's own tween to end, since both write its local position. The bob
    // reaches 0.12 units with a period of about 2.9 s, the sway 6 degrees with about 4.8 s. The
    // phase stands still during a drag and carries on from there.
    if (Object* v = visual.get(); v && !tween::IsTweening(*v)) {
      floatPhase_ += dt;
      v->transform().SetLocalPosition({0, 0.12f * std::sin(floatPhase_ * 2.2f), 0});
      v->transform().SetLocalEulerAngles({0, 0, 6.0f * std::sin(floatPhase_ * 1.3f)});
    }
  }
}

// Ends the short drag that OnTouchUp starts after pumping. Until then overrideMouseInput freezes
// the touch position, so the drag velocity is zero and no throw is stored; the flag is cleared
// only after the release.
Routine BalloonDraggableItem::ReleaseAfterPump() {
  co_await RealSeconds(0.02);
  BaseTouchUp();
  overrideMouseInput = false;
}

void BalloonDraggableItem::OnTouchUp() {
  if (popped_) return;
  if (_pumpingAir) {
    StopPumping();
    // While the body is kinematic this push to the left is stored, and BaseTouchDown does not
    // clear it, so it takes effect when ActivatePhysics lets the balloon go.
    AddForce({-1.0f, 0.0f});
    overrideMouseInput = true;
    BaseTouchDown();
    floating_ = true;
    if (Object* v = visual.get()) tween::MoveLocalY(v->transform(), 0.0f, 0.2f).SetTarget(*v);
    if (physics2d::Collider2D* c = col_.get()) c->SetOffset({c->offset().x, 0});
    StartRoutine("ReleaseAfterPump", ReleaseAfterPump());
    return;
  }
  if (!_isTouching) return;
  const double held = time().realtimeSinceStartup() - tapStart_;
  const float moved = std::sqrt(LengthSq(FingerWorld() - tapStartPos_));
  // A release is a tap only if it is both short and nearly still. It then ends the hold without
  // the drop event, so listeners do not treat the bursting balloon as a dropped item.
  if (held <= maxTapDurationToPop && moved <= maxMovementToPop) {
    BaseTouchUp(false);
    Pop();
    return;
  }
  BaseTouchUp();
}

void BalloonDraggableItem::Pop() {
  if (popped_) return;
  // Set before anything else so that a second call returns at once; the touch handlers and
  // OnUpdate test the same flag. The container is told before the object is destroyed, while the
  // reference passed to it is still valid.
  popped_ = true;
  _pumpingAir = false;
  BalloonPumpSfxActions::Pop();
  if (IResourceContainer* c = container()) c->UserWantsToRemoveItemFromContainer(object());
  if (popFx) {
    const Vec3 at = centerOfMass ? centerOfMass->transform().position() : GetVisualPosition();
    QVR_FXActions::TriggerFXPackAtPosition(*popFx, at + Vec3{0, 0, -1});
  }
  object().Destroy();
}

void BalloonDraggableItem::Push(Vec2 impulse) { AddForce(impulse); }

Vec3 BalloonDraggableItem::GetVisualPosition() const {
  // A burst balloon reports a place 100 units to the right, far outside the 17.78 unit wide room,
  // so position checks no longer find it there.
  if (popped_) return transform().position() + Vec3{100, 0, 0};
  const Object* v = visual.get();
  return v ? v->transform().position() : transform().position();
}

Vec2 BalloonDraggableItem::ClampTarget(Vec2 t) const {
  const Vec3 s = transform().localScale();
  if (const RoomBehaviour* room = RoomBehaviour::instance(); room && room->leftWallStart && room->rightWallStart) {
    const float lo = room->leftWallStart->transform().position().x + s.x, hi = room->rightWallStart->transform().position().x - s.x;
    // The scale serves as a margin on both sides: walls at -8.5 and 8.5 with a scale of 1 allow
    // -7.5 to 7.5. A balloon too large for the gap goes to the middle, because std::clamp needs
    // its low bound not to exceed the high one.
    t.x = lo <= hi ? std::clamp(t.x, lo, hi) : (lo + hi) * 0.5f;
  }
  const float lo = bottomLimit + s.y, hi = topLimit - s.y;
  t.y = lo <= hi ? std::clamp(t.y, lo, hi) : (lo + hi) * 0.5f;
  return t;
}

// ----- soap -------------------------------------------------------------------------------

void SoapDraggableItem::OnSetUp() {
  DraggableItem::OnSetUp();
  _type = DraggableItemType::Soap;
  if (!containerObject_) {
    // An untagged soap belongs to the first container in the room.
    if (auto containers = world().FindObjects<ResourceContainer>(true); !containers.empty())
      containerObject_.Reset(&containers.front()->object());
  }
}

void SoapDraggableItem::OnTouchDown() {
  if (!_pickable) return;
  BaseTouchDown();
  SetSpriteOrder(RoomConstants::soapOnHandSortingOrder);
}

// Does not go through BaseTouchUp, so a quick release leaves no throw velocity on the soap.
void SoapDraggableItem::OnTouchUp() {
  if (!_pickable || !_isTouching) return;
  _isTouching = false;
  onPickStateChanged.Trigger(false);
  UserInteractionActions::TriggerDropItem({transform().position().x, transform().position().y}, object());
  // Must come after the pick-state event: a shadow listening to it sets the order from its floor
  // point, which would replace the container order.
  SetSpriteOrder(RoomConstants::soapOnContainerSortingOrder);
}

// ----- shadow -----------------------------------------------------------------------------

void ShadowBehaviour::OnSetUp() {
  auto* r = GetComponent<SpriteRenderer>();
  if (r) {
    defaultColor_ = r->color;
    r->SetEnabled(false);
  }
  // Detached with its world position kept, so the shadow can stay on the floor while the item
  // rises or turns. The start scale is read after this, when it no longer depends on the parent.
  transform().SetParent(nullptr, true);
  transform().SetRotation(Quat::Identity());
  startScale_ = transform().localScale();
  // The lower bound keeps the scale ratio in OnLateUpdate from dividing by zero.
  if (DraggableItem* item = followedItem.get()) itemStartScaleX_ = std::max(1e-4f, item->transform().localScale().x);
  target_ = transform().position();
}

void ShadowBehaviour::OnEnable() {
  if (DraggableItem* item = followedItem.get())
    WhileEnabled(item->onPickStateChanged.Subscribe([this](bool held) { PickStateChanged(held); }));
}

void ShadowBehaviour::PickStateChanged(bool held) {
  DraggableItem* item = followedItem.get();
  if (held) {
    following_ = true;
    if (auto* r = GetComponent<SpriteRenderer>()) r->SetEnabled(true);
    return;
  }
  following_ = false;
  if (!item) {
    object().Destroy();
    return;
  }
  // Uses the shadow's floor point, not the item's height, so an item released high up is still
  // sorted by where it will land.
  if (const RoomBehaviour* room = RoomBehaviour::instance()) item->SetSpriteOrder(room->GetSpriteOrderFromYPos(target_.y));
}

// Runs late so that it sees where the item ended up in this frame's updates. While held, the
// shadow follows in x and y; after the release y stays fixed at the landing line and only x
// follows.
void ShadowBehaviour::OnLateUpdate() {
  DraggableItem* item = followedItem.get();
  auto* r = GetComponent<SpriteRenderer>();
  const RoomBehaviour* room = RoomBehaviour::instance();
  if (following_ && item) {
    const Vec3 v = item->GetVisualPosition();
    target_ = {v.x, v.y + yOffset, v.z + 0.01f};  // a little farther: drawn under the item
    // With floor lines at -4.8 and -2.2, a point at 0 is pulled down to -2.2, so lifting the item
    // above the floor leaves its shadow at the back edge.
    if (room) target_.y = std::clamp(target_.y, room->FrontLimit(), room->BackLimit());
    const int order = room ? room->GetSpriteOrderFromYPos(target_.y) : item->GetSpriteOrder();
    if (r) r->sortingOrder = order;
    item->SetSpriteOrder(order);
    if (copyParentScale) {
      // An item grown from 0.5 to 1.0 gives k = 2 and a shadow twice as wide and high.
      const float k = item->transform().localScale().x / itemStartScaleX_;
      transform().SetLocalScale({startScale_.x * k, startScale_.y * k, startScale_.z});
    }
  } else {
    // The shadow is no longer the item's child, so it has to remove itself when the item is gone
    // or inactive.
    if (!item || !item->object().activeInHierarchy() || item->destroying()) {
      object().Destroy();
      return;
    }
    target_.x = item->GetVisualPosition().x;
    // Only an item lying on the floor shows its mark (not one back in its container).
    const auto* body = item->body();
    if (r) r->SetEnabled(body && body->bodyType() == physics2d::BodyType2D::Dynamic);
  }
  transform().SetPosition(target_);
  if (item) item->dropPos = target_;
}

// ----- pump sounds ------------------------------------------------------------------------

void BalloonPumpSfxManager::Stop() {
  if (audio::AudioSource* s = source.get()) s->Stop();
}

void BalloonPumpSfxManager::OnEnable() {
  WhileEnabled(BalloonPumpSfxActions::onPumpStart.Subscribe([this] {
    // Stops the previous sound even when no clip can follow. The integer Range excludes its upper
    // bound, so the index stays inside fillClips, which must not be empty.
    Stop();
    audio::AudioSource* s = source.get();
    if (!s || fillClips.empty()) return;
    s->clip = fillClips[static_cast<size_t>(world().random().Range(0, static_cast<int>(fillClips.size())))];
    s->SetPitch(world().random().Range(pitchRange.x, pitchRange.y));
    s->SetVolume(world().random().Range(volumeRange.x, volumeRange.y));
    s->Play();
    ++fills_;
  }));
  WhileEnabled(BalloonPumpSfxActions::onPumpFinished.Subscribe([this] {
    Stop();
    if (pumpFinishFx) QVR_FXActions::TriggerFXPackAtPosition(*pumpFinishFx, transform().position());
  }));
  // A balloon filled until it bursts skips StopPumping and so the pump-finished event; this stop
  // ends its fill sound.
  WhileEnabled(BalloonPumpSfxActions::onPop.Subscribe([this] { Stop(); }));
}

}  // namespace pp
