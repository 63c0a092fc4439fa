// The bubble field: bubbles drifting at constant speed inside the region walls, popped by the
// tongue, and brought back by the manager.
#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/random.h"
#include "pp/core/world.h"
#include "pp/games/frog/frog_game.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/contact2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"

namespace pp::games::frog {

namespace {
constexpr float kMargin = 0.4f;           // world units kept between a bubble's centre and a wall
// A new bubble's first direction check also comes only after this delay.
constexpr double kSpeedCheckSeconds = 3.0;
// Against the constant speed of 1, a sideways part under 0.3 means a path within about 17 degrees
// of vertical.
constexpr float kMinSpeedX = 0.3f;
constexpr double kPopSeconds = 0.3;
constexpr float kParkedX = -800.0f;       // board units: off the left edge
constexpr float kRespawnRange = 300.0f;   // board units around the field's centre
constexpr double kSlideSeconds = 1.0;
}  // namespace

// The bounds are static, so one call updates the walls for all bubbles. A wall that is missing
// leaves its old bound in place. Walls that move later are not noticed until this runs again.
void BubbleRegionBounds::Refresh() {
  if (const Object* o = left.get()) leftBound = o->transform().position().x;
  if (const Object* o = right.get()) rightBound = o->transform().position().x;
  if (const Object* o = top.get()) topBound = o->transform().position().y;
  if (const Object* o = bottom.get()) botomBound = o->transform().position().y;
}

// --- bubble ----------------------------------------------------------------------------------

bool Bubble::itemVisible() const {
  // False for a hidden item and for a bubble that got no sprite, and the tongue then passes it by.
  const SpriteRenderer* r = childItem.get();
  return r && r->object().activeSelf() && r->sprite;
}

// An item already there is kept, which is how a soap bubble stays a soap bubble; a random one is
// drawn only when the sprite is null.
void Bubble::Refill() {
  SpriteRenderer* r = childItem.get();
  if (!r) return;
  if (!r->sprite)
    if (BubblesManager* m = manager.get()) r->sprite = m->RandomItem();
  r->object().SetActive(true);
}

void Bubble::OnStart() {
  Refill();
  StartMoving();
}

// Only the direction matters, because OnFixedStep scales the length to 1: (0.6, 0.3) becomes about
// (0.89, 0.45). The wider x range favours sideways drift.
void Bubble::RandomVelocity() {
  Random& rnd = world().random();
  if (auto* b = body.get()) b->SetVelocity({rnd.Range(-1.0f, 1.0f), rnd.Range(-0.5f, 0.5f)});
}

// Both the first start and the end of a slide-in come through here. The trigger flag is left as it
// is, so a returning bubble moves off while still passing through others, and OnUpdate or
// OnTriggerExit2D makes it solid later.
void Bubble::StartMoving() {
  auto* b = body.get();
  if (!b) return;
  spawning_ = false;
  popped_ = false;
  moving_ = true;
  b->SetBodyType(physics2d::BodyType2D::Dynamic);
  if (auto* c = collider.get()) c->SetEnabled(true);
  solidCheck_ = 0.0f;
  RandomVelocity();
  // Redraws the direction of a bubble that bobs almost straight up and down. Popping and
  // respawning cancel it by name.
  InvokeRepeating("SpeedCheck", kSpeedCheckSeconds, kSpeedCheckSeconds, [this] {
    const auto* rb = body.get();
    if (moving_ && rb && std::abs(rb->velocity().x) < kMinSpeedX) RandomVelocity();
  });
}

void Bubble::OnFixedStep() {
  auto* b = body.get();
  if (!moving_ || !b || b->bodyType() != physics2d::BodyType2D::Dynamic) return;
  const Vec2 v = b->velocity();
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  // Constant speed; a bubble that was stopped dead (two head-on hits) sets off sideways.
  b->SetVelocity(len > 1e-4f ? Vec2{v.x / len, v.y / len} : Vec2{1.0f, 0.0f});
}

// A bubble is either sliding in, placed by hand with its body kinematic, or drifting, where only
// the velocity is changed and physics moves it.
void Bubble::OnUpdate() {
  auto* b = body.get();
  const float dt = time().deltaTime();
  if (spawning_) {
    Vec3 p = transform().localPosition();
    // Covers a share of the remaining way each frame, capped at 1 so that a long frame cannot
    // overshoot. At 60 frames a second that is 1/30 per frame, so about 13% of the way is left
    // when StartMoving ends the slide after 1 s; the bubble drifts off from there.
    const float k = std::min(2.0f * dt, 1.0f);
    p.x += (respawnLocation_.x - p.x) * k;
    p.y += (respawnLocation_.y - p.y) * k;
    transform().SetLocalPosition(p);
    return;
  }
  if (!moving_ || !b || b->bodyType() != physics2d::BodyType2D::Dynamic) return;
  Vec2 v = b->velocity();
  const Vec3 p = transform().position();
  // The direction flag makes the turn happen once. With leftBound at -3 the bubble turns when its
  // centre passes -2.6, and although it may still be past that line in the next frame, it now
  // counts as going right and is not turned back.
  if (isGoingLeft && p.x - kMargin < BubbleRegionBounds::leftBound) {
    v.x = -v.x;
    isGoingLeft = false;
  } else if (!isGoingLeft && p.x + kMargin > BubbleRegionBounds::rightBound) {
    v.x = -v.x;
    isGoingLeft = true;
  }
  if (isGoingUp && p.y + kMargin > BubbleRegionBounds::topBound) {
    v.y = -v.y;
    isGoingUp = false;
  } else if (!isGoingUp && p.y - kMargin < BubbleRegionBounds::botomBound) {
    v.y = -v.y;
    isGoingUp = true;
  }
  b->SetVelocity(v);
  // Read back from the velocity, since hits with other bubbles and RandomVelocity change direction
  // without touching the flags.
  isGoingUp = v.y > 0;
  isGoingLeft = !(v.x > 0);
  // A bubble made a trigger to come out of others becomes solid once nothing is inside it,
  // also when nothing was inside it to begin with.
  if (auto* c = collider.get(); c && c->isTrigger() && bubblesInTrigger.empty()) {
    // The short wait leaves time for overlaps to be reported after the collider is switched on;
    // each bubble that enters sets the count back to zero.
    solidCheck_ += dt;
    if (solidCheck_ > 0.1f) c->SetTrigger(false);
  }
}

void Bubble::OnTriggerEnter2D(const physics2d::Contact2D& c) {
  if (!c.otherObject || !c.otherObject->CompareTag("Bubble")) return;
  Object* other = c.otherObject;
  // A bubble is listed once, so a single exit is enough to take it off.
  if (std::none_of(bubblesInTrigger.begin(), bubblesInTrigger.end(), [other](const Ref<Object>& r) { return r.get() == other; }))
    bubblesInTrigger.emplace_back(other);
  solidCheck_ = 0.0f;
}

void Bubble::OnTriggerExit2D(const physics2d::Contact2D& c) {
  if (!c.otherObject) return;
  const Object* gone = c.otherObject;
  // Dead references go too, otherwise a destroyed bubble would keep the list from ever becoming
  // empty.
  std::erase_if(bubblesInTrigger, [gone](const Ref<Object>& r) { return !r || r.get() == gone; });
  if (bubblesInTrigger.empty())
    if (auto* col = collider.get(); col && col->isTrigger()) col->SetTrigger(false);
}

// Popping runs in two stages: the item, the count and the collider go at once, while the bubble
// itself stays visible for the swelling and is parked afterwards. The popped_ guard keeps one
// bubble from being counted twice.
void Bubble::RemoveItemFromBubble() {
  if (popped_) return;
  popped_ = true;
  moving_ = false;
  CancelInvoke("SpeedCheck");
  if (pop) QVR_FXActions::TriggerFXPackAtPosition(pop, transform().position());
  if (BubblesManager* m = manager.get()) m->IncreaseBubblesPoppedCountAndCheckIfAllBubblesArePopped();
  if (SpriteRenderer* r = childItem.get()) {
    r->object().SetActive(false);
    // Soap keeps its sprite for the next round; other items are cleared so that Refill draws a new
    // one.
    if (ItemName(r->sprite.get()).find("Soap") == std::string::npos) r->sprite = nullptr;
  }
  // The popping look: the bubble swells and fades out.
  if (SpriteRenderer* img = fullBubbleImage.get()) {
    // Both tweens are tied to the image's object, so the respawn can kill them together.
    tween::Scale(img->transform(), 1.35f, static_cast<float>(kPopSeconds)).SetEase(Ease::OutQuad).SetTarget(img->object());
    tween::To(world(), [img] { return img->color; }, [img](Color c) { img->color = c; },
              Color(img->color.r, img->color.g, img->color.b, 0.0f), static_cast<float>(kPopSeconds))
        .SetTarget(img->object());
  }
  if (auto* b = body.get()) {
    b->SetVelocity({0, 0});
    b->SetBodyType(physics2d::BodyType2D::Kinematic);
  }
  if (auto* c = collider.get()) {
    c->SetEnabled(false);
    c->SetTrigger(true);
  }
  bubblesInTrigger.clear();
  // Parking takes 0.3 s and the manager's respawns wait 1 s, so the bubble that sets one off is
  // already off the left edge and slides in from there.
  Invoke("Parked", kPopSeconds, [this] {
    Vec3 p = transform().localPosition();
    p.x = kParkedX;
    transform().SetLocalPosition(p);
    object().SetActive(false);
    if (isBubbleSoap)
      if (BubblesManager* m = manager.get()) m->SoapBubblePopped();
  });
}

// Also called on bubbles that were never popped; those glide from where they are to a new spot.
void Bubble::SpawnNewItemInBubbleAndSlideIn() {
  Random& rnd = world().random();
  respawnLocation_ = {rnd.Range(-kRespawnRange, kRespawnRange), rnd.Range(-kRespawnRange, kRespawnRange)};
  object().SetActive(true);
  // A parking still pending would hide the bubble again in the middle of its return.
  CancelInvoke("Parked");
  CancelInvoke("SpeedCheck");
  spawning_ = true;
  moving_ = false;
  popped_ = false;
  if (auto* b = body.get()) {
    b->SetVelocity({0, 0});
    b->SetBodyType(physics2d::BodyType2D::Kinematic);
  }
  if (auto* c = collider.get()) {
    c->SetEnabled(false);
    c->SetTrigger(true);  // passes through the others until they have separated
  }
  bubblesInTrigger.clear();
  if (SpriteRenderer* img = fullBubbleImage.get()) {
    // Killed before the reset, or a running pop tween would go on changing the scale and alpha set
    // below.
    tween::Kill(img->object());
    img->transform().SetLocalScale({1, 1, 1});
    img->color.a = 1.0f;
    img->object().SetActive(true);
  }
  Refill();
  Invoke("SlideIn", kSlideSeconds, [this] { StartMoving(); });
}

// --- manager ---------------------------------------------------------------------------------

void BubblesManager::OnSetUp() {
  // The first manager stays the shared instance. A later one destroys itself, and its flag keeps
  // OnTearDown from clearing the reference to the first.
  if (instance_ && instance_.get() != this) {
    duplicate_ = true;
    object().Destroy();
    return;
  }
  instance_.Reset(this);
  if (allItems.empty()) log::Warning("BubblesManager: no item sprites; bubbles stay empty");
}

void BubblesManager::OnTearDown() {
  if (!duplicate_ && instance_.get() == this) instance_.Reset();
}

SpritePtr BubblesManager::RandomItem() {
  if (allItems.empty()) return nullptr;
  return allItems[static_cast<size_t>(world().random().Range(0, static_cast<int>(allItems.size())))];
}

// Called when a soap bubble is parked, not when it is hit. Every second call brings back the soap
// bubbles and those others that are inactive; bubbles still drifting are left alone.
void BubblesManager::SoapBubblePopped() {
  ++soapBubbleCount_;
  if (soapBubbleCount_ < 2) return;
  soapBubbleCount_ = 0;
  Invoke("RespawnSoap", 1.0, [this] {
    for (auto& b : allBubbles)
      if (Bubble* p = b.get(); p && p->isBubbleSoap) p->SpawnNewItemInBubbleAndSlideIn();
    for (auto& b : allBubbles)
      if (Bubble* p = b.get(); p && !p->isBubbleSoap && !p->object().activeSelf()) p->SpawnNewItemInBubbleAndSlideIn();
  });
}

// The count runs on, so pops 4, 8, 12 and so on each recall the whole field, unpopped bubbles
// included.
void BubblesManager::IncreaseBubblesPoppedCountAndCheckIfAllBubblesArePopped() {
  ++bubblesPoppedCount_;
  if (bubblesPoppedCount_ % 4 != 0) return;
  Invoke("RespawnAll", 1.0, [this] {
    for (auto& b : allBubbles)
      if (Bubble* p = b.get()) p->SpawnNewItemInBubbleAndSlideIn();
    onNewBubblesSpawn.Trigger();
  });
}

// --- tongue ----------------------------------------------------------------------------------

void TongueCollider::OnTriggerEnter2D(const physics2d::Contact2D& c) {
  if (!c.otherObject || !c.otherObject->CompareTag("Bubble")) return;
  Bubble* bubble = c.otherObject->GetComponent<Bubble>();
  // The collider that was hit may sit on a child of the bubble.
  if (!bubble) bubble = c.otherObject->GetComponentInParent<Bubble>();
  SpriteRenderer* held = tongueItemImage.get();
  // An active held item means the tongue is full, so one shot catches at most one bubble.
  if (!bubble || !bubble->itemVisible() || !held || held->object().activeSelf()) return;
  if (frogTongueGrabSFX) QVR_FXActions::TriggerFXPackAtPosition(frogTongueGrabSFX, transform().position());
  // Copied before the pop, which clears the bubble's sprite unless it is soap.
  held->sprite = bubble->childItem->sprite;
  held->object().SetActive(true);
  bubble->RemoveItemFromBubble();
}

}  // namespace pp::games::frog
