/*
 * Runs the play from knee movement to score. A knee value lifts and tips its basket, the tipped
 * basket releases a fruit or shape, and the mouth swallows it and reports the bite through static
 * action events. A fruit paints the next caterpillar segment, a shape fills the next butterfly
 * spot, and a full creature moves the game on to the butterfly or to the fly-away, whose end
 * resets both and scores. Listeners hear the events only while enabled, so the order of activating
 * objects and sending events matters.
 */
#include "pp/games/caterpillar/caterpillar_game.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/random.h"
#include "pp/catalog/game_catalog.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/knee_extension_data.h"
#include "pp/input/input.h"
#include "pp/math/mathf.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/contact3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::caterpillar {

namespace {

constexpr float kTiny = 0.00001f;
/// Above this progress a basket tips (and a static hold runs); at or below this both knees
/// count as down for a new pair.
constexpr float kTipProgress = 0.9f;
constexpr float kDownProgress = 0.25f;
// With the item mass of 0.5 set in the scene, this gives 1.5 / 0.5 = 3 units per second sideways.
// Changing either number moves the point where a falling item meets the mouth.
constexpr float kDropImpulse = 1.5f;

void Tiny(Transform& t) { t.SetLocalScale({kTiny, kTiny, kTiny}); }

}  // namespace

// --- item destruction ------------------------------------------------------------------------

void ItemDestroyer::OnEnable() {
  // The delay runs on this component rather than on the item, because items switch themselves off
  // right after asking.
  WhileEnabled(ItemDestroyActions::OnRequestDestroyItemAfterDelay.Subscribe([this](Object* o, double delay) {
    if (!o) return;
    Ref<Object> ref(o);
    Invoke("destroy", delay, [ref] {
      if (Object* p = ref.get()) p->Destroy();
    });
  }));
}

// --- items -----------------------------------------------------------------------------------

void TToucan_Item::Show() {
  // The sprite child is scaled rather than the root, so the collider keeps its size. The end value
  // is 1 because the drawn size sits in the renderer's own size.
  SpriteRenderer* s = sprite.get();
  if (!s) return;
  Tiny(s->transform());
  tween::Scale(s->transform(), 1.0f, showDuration).SetEase(showEase).SetTarget(s->object());
}

// Takes away an item that wasn't dropped. The collider goes first so that the shrinking item can
// no longer touch the mouth, and a running Show tween is completed so that two tweens don't fight
// over one scale.
void TToucan_Item::Hide() {
  if (scheduledForDestroy_) return;
  if (auto* c = GetComponent<physics3d::SphereCollider3D>()) c->SetEnabled(false);
  SpriteRenderer* s = sprite.get();
  if (!s) return ScheduleDestroy();
  tween::Complete(s->object());
  tween::Scale(s->transform(), kTiny, hideDuration).SetEase(hideEase).SetTarget(s->object()).OnComplete(
      [ref = Ref<TToucan_Item>(this)] {
        if (auto* i = ref.get()) i->ScheduleDestroy();
      });
}

// The flag lets this run once, whether Hide or the fall in OnUpdate gets here first. The item
// vanishes at once by being deactivated; ItemDestroyer frees it later.
void TToucan_Item::ScheduleDestroy() {
  if (scheduledForDestroy_) return;
  scheduledForDestroy_ = true;
  ItemDestroyActions::RequestDestroyItemAfterDelay(object(), hideDuration + 0.1);
  object().SetActive(false);
}

// The item leaves the basket keeping its world position, becomes a dynamic body, and only then
// gets the push, since a kinematic body doesn't respond to forces.
void TToucan_Item::Release(float impulseX) {
  transform().SetParent(nullptr, true);
  auto* body = GetComponent<physics3d::Rigidbody3D>();
  if (!body) return;
  body->SetKinematic(false);
  body->SetUseGravity(true);
  body->WakeUp();
  body->AddForce({impulseX, 0, 0}, physics3d::ForceMode3D::Impulse);
}

void TToucan_Item::OnUpdate() {
  if (!scheduledForDestroy_ && transform().position().y < kMinItemHeight) ScheduleDestroy();
}

// --- basket ----------------------------------------------------------------------------------

void TToucan_Basket::OnSetUp() {
  if (side != BasketSide::Left && side != BasketSide::Right) throw std::out_of_range("BasketSide");
  // Points the impulse towards the middle: the left basket pushes right, the right one left. The
  // parent's x is read only here, so basketParent must already stand at its in-sight place.
  dir = side == BasketSide::Left ? 1.0f : -1.0f;
  if (Object* p = basketParent.get()) visibleX_ = p->transform().localPosition().x;
}

void TToucan_Basket::OnEnable() {
  WhileEnabled(TToucan_Actions::onHideBaskets.Subscribe([this] {
    hidden_ = true;
    SlideTo(hiddenX);
  }));
  // Show can arrive twice in a row, as at the end of the fly-away. Only a call that finds hidden_
  // set disarms the basket, so the second doesn't cancel a tip begun in between.
  WhileEnabled(TToucan_Actions::onShowBaskets.Subscribe([this] {
    // Back in sight with the knee still out (the calibration's last hold): no tip and no hold
    // until the knee has come back below the tip point.
    if (hidden_) armed_ = false;
    hidden_ = false;
    SlideTo(visibleX_);
  }));
}

// Keeps start and end of a hold paired when the basket is switched off in the middle of one, as
// FinishGame can do: OnUpdate no longer runs to end it.
void TToucan_Basket::OnDisable() {
  if (isOnSh) {
    isOnSh = false;
    WorkoutActions::EndStaticHold();
  }
}

// Slides the parent sideways while OnUpdate moves the basket's own transform, so the two motions
// don't write the same position. Killing the old slide lets a quick hide and show follow the
// latest request.
void TToucan_Basket::SlideTo(float x) {
  Object* p = basketParent.get();
  if (!p) return;
  tween::Kill(p->transform());
  tween::MoveLocalX(p->transform(), x, animDuration).SetEase(animEase).SetTarget(*p);
}

float TToucan_Basket::RangeOfMotion(float v) const {
  const auto* data = common::KneeExtensionData::instance();
  if (!data) return 0.0f;
  return side == BasketSide::Left ? data->GetPercentFromAngleLeft(v) : data->GetPercentFromAngleRight(v);
}

// One pass from knee value to basket pose: the value is filtered, held at 0 until armed, and
// compared with the tip point; then it sets the height, and dropTimer sets the angle. A missing,
// non-finite or hidden input counts as 0, which also ends a running hold.
void TToucan_Basket::OnUpdate() {
  float v = val ? val->Value() : 0.0f;
  // Out of sight (calibration, celebration, fly-away) the basket neither tips nor holds: a
  // hold would go on counting through the fly-away's fourfold time.
  if (!std::isfinite(v) || hidden_) v = 0.0f;
  if (!armed_) {
    if (v <= kTipProgress) armed_ = true;
    else v = 0.0f;
  }
  const bool tipping = v > kTipProgress;
  if (tipping) {
    // Written before StartStaticHold, so a reader at the start of the hold finds this basket's
    // value. The baskets share one rangeOfMotionVal in the scene, so each writes only during its
    // own hold and once more in the frame that ends it.
    if (rangeOfMotionVal) rangeOfMotionVal->SetVal(RangeOfMotion(v));
    if (!isOnSh) {
      isOnSh = true;
      WorkoutActions::StartStaticHold();
    }
    // Past the tip point the basket goes all the way up: a knee at 0.92 puts it at top, not at 92
    // percent of the way.
    v = 1.0f;
    if (rangeOfMotionVal) rangeOfMotionVal->SetVal(RangeOfMotion(v));
  } else if (isOnSh && rangeOfMotionVal) {
    rangeOfMotionVal->SetVal(RangeOfMotion(v));
  }

  Transform& t = transform();
  Vec3 p = t.localPosition();
  p.y = mathf::Lerp(bottom, top, std::clamp(v, 0.0f, 1.0f));
  t.SetLocalPosition(p);

  const float dt = world().time().deltaTime();
  const float duration = dropDuration > 0.0f ? dropDuration : 0.0001f;
  if (tipping) {
    // With the scene's 0.6 s the item leaves once dropTimer reaches 0.95 * 0.6 = 0.57 s, at about
    // 85.5 of the 90 degrees. The clamp keeps the fraction from passing 1 during a long hold.
    dropTimer = std::min(dropTimer, duration);
    const float f = dropTimer / duration;
    zRotation_ = mathf::Lerp(0.0f, dropZRotation, f);
    t.SetLocalEulerAngles({0, 0, zRotation_});
    if (f >= 0.95f && hasItem && !droppedItem) Drop();
    dropTimer += dt;
  } else {
    if (isOnSh) {
      isOnSh = false;
      WorkoutActions::EndStaticHold();
    }
    // The timer runs back three times as fast as it ran up, undoing 0.6 s in 0.2 s. The angle
    // shrinks from its current value each frame, which speeds the return: with steps of 0.05 s,
    // -90 becomes -90 * 0.55 / 0.6 = -82.5, then -82.5 * 0.5 / 0.6 = -68.75.
    dropTimer = std::max(0.0f, dropTimer - 3.0f * dt);
    zRotation_ = mathf::Lerp(0.0f, zRotation_, std::min(1.0f, dropTimer / duration));
    t.SetLocalEulerAngles({0, 0, zRotation_});
  }
}

// An item still in the basket is not removed here, only forgotten, so HideItem or Drop has to come
// first. Clearing droppedItem allows the next drop.
void TToucan_Basket::PlaceItem(const Template& tpl) {
  Object* at = itemPos.get();
  Object& o = world().Instantiate(tpl, at ? at : &object());
  o.transform().SetLocalPosition({0, 0, 0});
  auto* item = o.GetComponent<TToucan_Item>();
  currentItem.Reset(item);
  hasItem = item != nullptr;
  droppedItem = false;
  if (item) item->Show();
}

void TToucan_Basket::HideItem() {
  if (auto* i = currentItem.get(); i && hasItem) i->Hide();
  hasItem = false;
  currentItem.Reset();
}

// Lets go of the item and ends this pair. The references are cleared before the release, so a
// later HideItem can't shrink the flying item. Hiding the other basket's item clears its hasItem,
// so if both tip in the same frame just the first to update drops.
void TToucan_Basket::Drop() {
  TToucan_Item* item = currentItem.get();
  if (!hasItem || !item) return;
  droppedItem = true;
  hasItem = false;
  currentItem.Reset();
  ++drops_;
  item->Release(kDropImpulse * dir);
  TToucan_BasketSystem* system = basketSystem.get();
  TToucan_Basket* left = system ? system->leftBasket.get() : nullptr;
  TToucan_Basket* right = system ? system->rightBasket.get() : nullptr;
  const Vec3 here = transform().position();
  if (side == BasketSide::Left) {
    QVR_FXActions::TriggerFXPackAtPosition(dropFruitFx, here);
    QVR_FXActions::TriggerFXPackAtPosition(dropFruitFx2, here);
    if (right) right->HideItem();
  } else {
    QVR_FXActions::TriggerFXPackAtPosition(dropFruitFx, here);
    QVR_FXActions::TriggerFXPackAtPosition(dropFruitFx2, left ? left->transform().position() : here);
    if (left) left->HideItem();
  }
  if (system) system->ListenForReset();
}

// --- basket system ---------------------------------------------------------------------------

void TToucan_BasketSystem::OnUpdate() {
  if (!shouldListenForReset_) return;
  // Waits for both knees, so a leg still held out can't tip the fresh item straight away: 0.2 and
  // 0.3 keep waiting, 0.2 and 0.25 spawn. Dropping the flag gives one pair per lowering.
  const float l = leftVal ? leftVal->Value() : 0.0f, r = rightVal ? rightVal->Value() : 0.0f;
  if (l > kDownProgress || r > kDownProgress) return;
  shouldListenForReset_ = false;
  Spawn();
}

void TToucan_BasketSystem::Spawn() {
  const auto& list = spawnType == SpawnType::FRUITS ? fruits : shapes;
  if (list.empty()) return;
  Random& rnd = world().random();
  const int n = static_cast<int>(list.size());
  const int left = rnd.Range(0, n);
  int right = rnd.Range(0, n);
  // Redraws until the two sides differ. The 50 tries bound the loop, and a list with one entry
  // gives both sides the same item.
  for (int i = 0; i < 50 && right == left && n > 1; ++i) right = rnd.Range(0, n);
  lastLeft_ = left;
  lastRight_ = right;
  if (auto* b = leftBasket.get(); b && list[static_cast<size_t>(left)]) b->PlaceItem(*list[static_cast<size_t>(left)]);
  if (auto* b = rightBasket.get(); b && list[static_cast<size_t>(right)]) b->PlaceItem(*list[static_cast<size_t>(right)]);
}

void TToucan_BasketSystem::HideBoth() {
  for (auto* b : {leftBasket.get(), rightBasket.get()})
    if (b) b->HideItem();
  shouldListenForReset_ = true;
}

void TToucan_BasketSystem::SetSpawnTypeToFruits() {
  spawnType = SpawnType::FRUITS;
  HideBoth();
}

void TToucan_BasketSystem::SetSpawnTypeToShapes() {
  spawnType = SpawnType::SHAPES;
  // The type changes at once but the old items stay for 0.3 s. A pair placed in that time already
  // consists of shapes, and HideBoth then has it replaced too.
  Invoke("hideForShapes", 0.3, [this] { HideBoth(); });
}

// --- body parts ------------------------------------------------------------------------------

void TToucan_BodyPart::ColorTo(Color c, float duration) {
  for (auto& p : pieces)
    if (SpriteRenderer* r = p.get()) {
      // A fade still running would go on overwriting the new colour. A duration of zero takes
      // effect within this call, which resetting and copying colours use.
      tween::Kill(*r);
      if (duration <= 0.0f) r->color = c;
      else tween::ColorTo(*r, c, duration);
    }
}

void TToucan_BodyPart::ResetColor() { ColorTo(defaultColor, 0.0f); }

Color TToucan_BodyPart::color() const {
  for (const auto& p : pieces)
    if (const SpriteRenderer* r = p.get()) return r->color;
  return defaultColor;
}

void TToucanCaterpillarBodyAnimator::PlayTween(TToucan_BodyPart& part) {
  Transform& t = part.transform();
  tween::Kill(t, true);
  const Vec3 base = t.localScale();
  tween::Scale(t, base * 1.18f, 0.12f).SetEase(Ease::OutQuad).SetLoops(2, tween::LoopType::Yoyo).SetTarget(part.object());
}

void TToucan_CaterpillarBodyColorManager::OnEnable() {
  unColoredBodyParts = bodyParts;
  // The shorter list decides: the butterfly's four wings take the colours of the first four
  // segments, and the last two segments have no wing.
  if (TToucan_CaterpillarBodyColorManager* from = caterPillarBody.get()) {
    // The butterfly takes the caterpillar's colours, part by part.
    for (size_t i = 0; i < bodyParts.size() && i < from->bodyParts.size(); ++i)
      if (TToucan_BodyPart* dst = bodyParts[i].get())
        if (const TToucan_BodyPart* src = from->bodyParts[i].get()) dst->ColorTo(src->color(), 0.0f);
  }
  // The events are static and reach both creatures' components, so the butterfly's has to stop
  // here or it would paint its wings as well.
  if (!listensToEating) return;
  WhileEnabled(TToucan_CaterpillarActions::onEatColoredItem.Subscribe([this](TToucan_ColoredItem* item) {
    PlayerEatItem(item ? item->changesBodyColorTo : Color::White());
  }));
  WhileEnabled(TToucan_CaterpillarActions::onRequestResetCaterpillar.Subscribe([this] { ResetColors(); }));
}

void TToucan_CaterpillarBodyColorManager::OnUpdate() {
  // Test keys: C paints the next segment a random colour, R resets the caterpillar.
  const InputSystem* input = world().GetSystem<InputSystem>();
  if (!input || !listensToEating) return;
  if (input->GetKeyDown(Key::C)) {
    Random& r = world().random();
    PlayerEatItem(Color(r.Value(), r.Value(), r.Value(), 1.0f));
  }
  if (input->GetKeyDown(Key::R)) ResetColors();
}

void TToucan_CaterpillarBodyColorManager::PlayerEatItem(Color color) { StartRoutine(EatSequence(color)); }

// Sends a pulse through the parts still uncoloured, from last to first, then paints the first.
// With six left the colour comes after 6 * 0.1 = 0.6 s, with two left after 0.2 s. The wave walks
// over a copy because another bite or a reset can change the list during the waits; for the same
// reason emptiness is checked after them.
Routine TToucan_CaterpillarBodyColorManager::EatSequence(Color color) {
  if (TToucanCaterpillarBodyAnimator* anim = caterpillarBodyAnimator.get()) {
    const auto wave = unColoredBodyParts;
    for (auto it = wave.rbegin(); it != wave.rend(); ++it) {
      if (TToucan_BodyPart* p = it->get()) anim->PlayTween(*p);
      co_await Seconds(0.1);
    }
  } else {
    co_await Seconds(0.1);
  }
  if (unColoredBodyParts.empty()) co_return;
  if (TToucan_BodyPart* p = unColoredBodyParts.front().get()) p->ColorTo(color, 0.3f);
  unColoredBodyParts.erase(unColoredBodyParts.begin());
  if (unColoredBodyParts.empty()) onFullyColorFilled.Trigger();
}

void TToucan_CaterpillarBodyColorManager::ResetColors() {
  for (auto& p : bodyParts)
    if (TToucan_BodyPart* b = p.get()) b->ResetColor();
  unColoredBodyParts = bodyParts;
}

// --- butterfly spots -------------------------------------------------------------------------

void TToucan_ButterflyShapeManager::OnEnable() {
  unFilledShape = shapeParts;
  if (Object* s = butterFlyShadow.get()) s->transform().SetLocalScale({4.5f, 0.7f, 1.0f});
  WhileEnabled(TToucan_CaterpillarActions::onEatShapeItem.Subscribe([this](const SpritePtr& s) { FillNext(s); }));
  WhileEnabled(TToucan_CaterpillarActions::onRequestResetCaterpillar.Subscribe([this] { ResetShapes(); }));
}

// Puts the eaten shape's sprite on the first open spot, in the spot's own colour. The target scale
// is read before Tiny shrinks the pieces, or they would have nothing to grow to. A spot without
// pieces still counts as filled, and shapes eaten with no spot left are ignored.
void TToucan_ButterflyShapeManager::FillNext(const SpritePtr& sprite) {
  if (unFilledShape.empty()) return;
  TToucan_BodyPart* spot = unFilledShape.front().get();
  unFilledShape.erase(unFilledShape.begin());
  if (spot && !spot->pieces.empty()) {
    const Vec3 base = spot->pieces.front() ? spot->pieces.front()->transform().localScale() : Vec3{1, 1, 1};
    for (auto& piece : spot->pieces)
      if (SpriteRenderer* r = piece.get()) {
        r->sprite = sprite;
        r->color = spot->defaultColor;
        r->object().SetActive(true);
        Tiny(r->transform());
        tween::Scale(r->transform(), base, 0.3f).SetEase(Ease::OutBack).SetTarget(r->object());
      }
  }
  if (unFilledShape.empty()) onFullyFilledShapes.Trigger();
}

void TToucan_ButterflyShapeManager::ResetShapes() {
  for (auto& s : shapeParts)
    if (TToucan_BodyPart* b = s.get()) {
      b->ResetColor();
      for (auto& piece : b->pieces)
        if (SpriteRenderer* r = piece.get()) r->object().SetActive(false);
    }
  unFilledShape = shapeParts;
}

// --- the mouth -------------------------------------------------------------------------------

void TToucan_CaterpillarEatTrigger::OnTriggerEnter3D(const physics3d::Contact3D& contact) {
  if (contact.otherObject) Eat(*contact.otherObject);
}

// Stops the item and shrinks it in place while a routine moves the face and reports the bite.
// Marking it processed first makes further contacts of the same item count for nothing.
void TToucan_CaterpillarEatTrigger::Eat(Object& o) {
  // The item's root carries the tag (the collider may sit on it or below it).
  Object* root = &o;
  while (root && root->tag() != kFruitTag && root->tag() != kShapeTag) {
    Transform* parent = root->transform().parent();
    root = parent ? &parent->object() : nullptr;
  }
  if (!root) return;
  auto* item = root->GetComponent<TToucan_Item>();
  if (!item || item->isProcessed() || item->scheduledForDestroy()) return;
  item->MarkProcessed();
  ++eaten_;
  const bool fruit = root->tag() == kFruitTag;
  Color c = Color::Hex(0x4cc9f0);  // shapes: ocean
  if (fruit)
    if (auto* colored = root->GetComponent<TToucan_ColoredItem>()) c = colored->changesBodyColorTo;
  const Object* at = eatFxTransform.get();
  QVR_FXActions::TriggerFXPackAtPositionWithColor(eatFx, at ? at->transform().position() : transform().position(), c);
  StartRoutine(EatSequence(Ref<Object>(root)));
  if (auto* body = root->GetComponent<physics3d::Rigidbody3D>()) {
    body->SetVelocity({0, 0, 0});
    body->SetUseGravity(false);
  }
  Ref<Object> ref(root);
  tween::Scale(root->transform(), kTiny, 0.2f).SetTarget(*root).OnComplete([ref] {
    if (Object* p = ref.get()) p->SetActive(false);
  });
  // The item must outlive EatSequence, which still reads its components after 3 * 0.225 = 0.675 s.
  // The shrink only deactivates it.
  ItemDestroyActions::RequestDestroyItemAfterDelay(*root, 2.0);
}

// Opens and shuts the mouth twice, then reports what was eaten. An item that is neither coloured
// nor a shape, or that was destroyed meanwhile, changes nothing but the face.
Routine TToucan_CaterpillarEatTrigger::EatSequence(Ref<Object> item) {
  auto showFace = [this](const SpritePtr& s) {
    if (SpriteRenderer* f = face.get(); f && s) f->sprite = s;
  };
  showFace(openMouthSprite);
  co_await Seconds(0.225);
  showFace(defaultFaceSprite);
  co_await Seconds(0.225);
  showFace(openMouthSprite);
  co_await Seconds(0.225);
  showFace(defaultFaceSprite);
  Object* o = item.get();
  if (!o) co_return;
  if (auto* colored = o->GetComponent<TToucan_ColoredItem>()) {
    TToucan_CaterpillarActions::EatColoredItem(colored);
  } else if (auto* shape = o->GetComponent<TToucan_Shape>()) {
    TToucan_CaterpillarActions::EatShapedItem(shape->shapeSprite);
  }
}

// --- celebration -----------------------------------------------------------------------------

void TToucanCelebrationEffect::PlayFinalCelebrationEffect() {
  if (Camera* c = camera.get()) {
    tween::Kill(world(), "Start Final Celebration");
    tween::To(world(), [c] { return c->orthographicSize; }, [c](float v) { c->orthographicSize = v; }, cameraSize * 0.86f, 0.5f)
        .SetEase(Ease::InOutQuad)
        .SetLoops(2, tween::LoopType::Yoyo)
        .SetId("Start Final Celebration")
        .SetTarget(*c);
  }
  TToucan_Actions::HideBaskets();
  // Calls alternate between two effects by the parity of this number, copied now because i may
  // have moved on when the callback runs. The second butterfly stage waits in real time, so the
  // fly-away's faster clock doesn't shorten it.
  const int call = i++;
  Invoke("celebrate", delay, [this, call] {
    if (call % 2 == 0) {
      const Object* at = celebrationTransform.get();
      QVR_FXActions::TriggerFXPackAtPosition(celebrationFx, at ? at->transform().position() : Vec3{});
    } else {
      const Object* at = celebrationButterflyTransform.get();
      QVR_FXActions::TriggerFXPackAtPosition(celebrationButterflyFx, at ? at->transform().position() : Vec3{});
      Invoke("celebrateLong", longFxDelay, [this] {
        const Object* b = celebrationButterflyTransform.get();
        const Vec3 p = b ? b->transform().position() : Vec3{};
        QVR_FXActions::TriggerFXPackAtPosition(butterFlyCelebrationSfxOnly, p);
        QVR_FXActions::TriggerFXPackAtPosition(celebrationButterflyLongFx, p);
      }, TimeKind::Real);
    }
  });
}

void TToucanCelebrationEffect::PlayCelebrationSfx() {
  const Object* at = celebrationTransform.get();
  QVR_FXActions::TriggerFXPackAtPosition(celebrationSfxOnly, at ? at->transform().position() : Vec3{});
}

// Killing a zoom halfway would leave the camera at an in-between size, so the normal size is put
// back.
void TToucanCelebrationEffect::RebuildTweens() {
  tween::Kill(world(), "Start Final Celebration");
  tween::Kill(world(), "Butterfly_Flying");
  if (Camera* c = camera.get()) c->orthographicSize = cameraSize;
}

// --- game manager ----------------------------------------------------------------------------

void TToucan_GameManager::OnStart() {
  GameFlowActions::TriggerGameStart();
  TToucan_Actions::TriggerGameStarted();
}

// Bobs the first child instead of the butterfly's root, because FlyAway moves the root. The loop
// has no end, so the old one is killed before a new one starts.
void TToucan_GameManager::PlayHovering() {
  Object* b = butterflyRootTransform.get();
  if (!b) return;
  tween::Kill(world(), "Hovering");
  Object* body = b->transform().childCount() > 0 ? &b->transform().GetChild(0)->object() : b;
  body->transform().SetLocalPosition({0, 0, 0});
  tween::MoveLocalY(body->transform(), 0.18f, 0.9f)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, tween::LoopType::Yoyo)
      .SetId("Hovering")
      .SetTarget(*body);
}

// The active caterpillar tells which phase has just ended. flyingAway_ keeps a second call from
// starting a flight on top of the running one.
void TToucan_GameManager::ActivateNextWithDelay() {
  const Object* cat = caterpillarRoot.get();
  if (cat && cat->activeSelf()) {
    StartRoutine("switch", SwitchToButterfly());
  } else if (!flyingAway_) {
    flyingAway_ = true;
    StartRoutine("flyAway", FlyAway());
  }
}

Routine TToucan_GameManager::SwitchToButterfly() {
  const Object* smoke = switchSmokeTransform.get();
  QVR_FXActions::TriggerFXPackAtPosition(switchingSmokeFX, smoke ? smoke->transform().position() : Vec3{});
  PlayHovering();
  co_await Seconds(0.2);
  if (Object* b = butterflyRootTransform.get()) b->SetActive(true);
  if (Object* c = caterpillarRoot.get()) c->SetActive(false);
  if (auto* fx = celebrationEffect.get()) fx->RebuildTweens();
  TToucan_Actions::ShowBaskets();
}

Routine TToucan_GameManager::FlyAway() {
  World& w = world();
  // Real time: the game runs four times faster while the butterfly flies off (a pause keeps
  // the time scale it holds).
  auto running = [] {
    const auto* pause = common::GamePause::instance();
    return !(pause && pause->paused());
  };
  if (running()) w.time().SetTimeScale(4.0f);
  Camera* cam = gameCamera.get();
  Object* butterfly = butterflyRootTransform.get();
  if (cam && butterfly) {
    // The camera keeps its world position and rises 16 units with the butterfly. The tween's 16 s
    // of game time pass in the 4 real seconds waited below, at four times the speed.
    cam->transform().SetParent(&butterfly->transform(), true);
    tween::MoveLocal(butterfly->transform(), {2.2f, 16.0f, 0}, 16.0f)
        .SetEase(Ease::InQuad)
        .SetId("Butterfly_Flying")
        .SetTarget(*butterfly);
  }
  TToucan_Actions::HideBaskets();
  // The shadow stays on the leaf rather than flying along.
  auto* spots = butterfly ? butterfly->GetComponent<TToucan_ButterflyShapeManager>() : nullptr;
  Ref<Object> shadow(spots ? spots->butterFlyShadow.get() : nullptr);
  if (Object* s = shadow.get()) s->SetActive(false);
  co_await RealSeconds(4.0);
  if (running()) w.time().SetTimeScale(1.0f);
  if (toggleFade) toggleFade();
  co_await RealSeconds(0.6);
  // The caterpillar is activated before the reset event and the butterfly deactivated after it,
  // because both hear the event only while enabled: one clears its segments, the other its spots.
  if (Object* c = caterpillarRoot.get()) c->SetActive(true);
  TToucan_CaterpillarActions::RequestResetCaterpillar();
  if (butterfly) butterfly->SetActive(false);
  if (cam) {
    Object* root = gameTransformRoot.get();
    cam->transform().SetParent(root ? &root->transform() : nullptr, false);
    cam->transform().SetLocalPosition({0, 0, -10});
  }
  TToucan_Actions::ShowBaskets();
  if (toggleFade) toggleFade();
  co_await RealSeconds(1.0);
  // The flight is killed before the butterfly is put back, or the tween could move it away again.
  tween::Kill(w, "Butterfly_Flying");
  if (butterfly) butterfly->transform().SetLocalPosition({0, 0, 0});
  if (Object* s = shadow.get()) s->SetActive(true);
  if (auto* fx = celebrationEffect.get()) fx->RebuildTweens();
  TToucan_Actions::ShowBaskets();
  flyingAway_ = false;
  ++flown_;
  GameFlowActions::TriggerScoreUpdated();  // one point per butterfly
}

void TToucan_GameManager::GoBackToCalibration() {
  goBackToCalib.Trigger();
#ifndef NDEBUG
  goBackToSinglePersonCalibScreen.Trigger();
#endif
}

// --- score -----------------------------------------------------------------------------------

TToucan_ScoreManager::TToucan_ScoreManager()
    : highScore_(catalog::Get(catalog::WorkoutType::KneeExtension).highScoreKey) {}

void TToucan_ScoreManager::OnStart() { highScore_.Load(world().preferences()); }

void TToucan_ScoreManager::OnEnable() {
  WhileEnabled(GameFlowActions::OnScoreUpdated.Subscribe([this] { IncreaseScore(); }));
}

void TToucan_ScoreManager::IncreaseScore() {
  ++score_;
  highScore_.Offer(world().preferences(), score_);  // a new best is written at once
  if (auto* u = ui.get()) u->scoreText.Set(std::to_string(score_));
}

// Ends the game once, whichever button or key asks first. Held pauses are released before the time
// scale is set to 1, which also undoes a fly-away's speed-up. Without a point there is no panel
// and no reward, just the way back to the room.
void TToucan_ScoreManager::FinishGame() {
  if (finished_) return;
  finished_ = true;
  if (auto* pause = common::GamePause::instance()) pause->ReleaseAll();
  GameFlowActions::TriggerGameFinish();
  WorkoutActions::EndGame();
  TToucan_Actions::TriggerGameFinished();
  world().time().SetTimeScale(1.0f);
  if (score_ <= 0) {
    if (!loadingScene_) {
      loadingScene_ = true;
      if (auto* u = ui.get()) u->LoadMetaScene();  // full volume, faded back to the room
    }
    return;
  }
  if (!rewardSaveKey.empty()) RewardSaveManager::EarnedReward(world(), rewardSaveKey);
  if (auto* p = gameOverPanel.get()) p->Show(score_, highScore_.best());
  for (auto& o : disableOnFinish)
    if (Object* p = o.get()) p->SetActive(false);
}

// --- screen fit ------------------------------------------------------------------------------

void TToucan_ScaleSpriteToFitScreen::OnLateUpdate() {
  const Camera* c = camera.get();
  auto* r = GetComponent<SpriteRenderer>();
  const auto& screen = world().screen();
  if (!c || !r || screen.height <= 0) return;
  const Vec2 size = r->size.x > 0 && r->size.y > 0 ? r->size : Vec2{1, 1};
  // A camera size of 5 gives a height of 10, and a 16:9 screen a width of about 17.8. Recomputed
  // each frame, the garden keeps filling the view while the celebration zoom changes the size.
  const float h = 2.0f * c->orthographicSize;
  const float w = h * static_cast<float>(screen.width) / static_cast<float>(screen.height);
  transform().SetLocalScale({w / size.x, h / size.y, 1});
}

}  // namespace pp::games::caterpillar
